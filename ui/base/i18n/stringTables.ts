import { en, type StringTable } from './en';
import { es } from './es';
import { pt } from './pt';

export type { StringKey, StringTable } from './en';

export const stringTables: Readonly<Record<'en' | 'pt' | 'es', StringTable>> = { en, pt, es };
