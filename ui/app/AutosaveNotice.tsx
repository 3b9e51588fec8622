// What keeps this window's work from being saved automatically. Unlike the
// frame's other notices it is not put away by a click: it stays for as long
// as the cause does, and goes once a save lands again.

import { useTranslation } from '../base/i18n/useTranslation';
import type { AutosaveTrouble } from './autosave';

export function AutosaveNotice({ trouble }: { trouble: AutosaveTrouble | null }) {
  const t = useTranslation();
  if (!trouble) return null;
  let text: string;
  switch (trouble.kind) {
    case 'failing':
      text = t(trouble.closeKept ? 'autosave.failedClose' : 'autosave.failed', { reason: trouble.reason });
      break;
    case 'elsewhere':
      text = t('autosave.elsewhere');
      break;
    case 'noDataFolder':
      text = t('autosave.noDataFolder', { reason: trouble.reason });
      break;
    case 'keptInPlace':
      text = t('restore.keptInPlace', { file: trouble.file });
      break;
  }
  return (
    <div className={`reload-notice autosave-notice autosave-${trouble.kind} note-warn`} role="alert">
      {text}
    </div>
  );
}
