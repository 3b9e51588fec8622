// The single export (Ctrl+E, as the top bar hears it) in the real window,
// saving where the dialog answers say; the export's pixels.
import fs from 'node:fs';
import { decodePng } from './png';
import { until } from './poll';
import type { Session } from './webdriver';

export async function exportSingle(session: Session, answers: string, file: string) {
  fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
  await session.execute(
    "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'e', ctrlKey: true, bubbles: true, cancelable: true }));",
  );
  await until(() => fs.existsSync(file), 'the exported file');
  await session.waitFor('!document.querySelector("[data-action=export-all]").disabled');
  return decodePng(fs.readFileSync(file));
}
