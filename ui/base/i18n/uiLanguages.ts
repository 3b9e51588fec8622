export interface UiLanguage {
  code: string;
  native: string;
}

export const uiLanguages: readonly UiLanguage[] = [
  { code: 'en', native: 'English' },
  { code: 'pt', native: 'Português' },
  { code: 'es', native: 'Español' },
];
