import { useEffect, useState } from 'react';
import { invokeCommand, isDesktop } from './native';

// Until the editor frame lands: one screen that shows the bridge at work.
export function App() {
  const [version, setVersion] = useState<string | null>(null);
  const [autosave, setAutosave] = useState<string>('');

  useEffect(() => {
    if (!isDesktop) return;
    import('./api/path').then(({ getVersion }) => getVersion()).then(setVersion, () => setVersion(null));
    invokeCommand<string | null>('read_autosave').then(
      (text) => setAutosave(text === null ? 'none' : `${text.length} characters`),
      (error: unknown) => setAutosave(String(error)),
    );
  }, []);

  return (
    <main style={{ fontFamily: 'system-ui, sans-serif', padding: 32 }}>
      <h1>Tavro</h1>
      <p data-testid="mode">{isDesktop ? 'desktop' : 'web'}</p>
      {isDesktop && (
        <>
          <p data-testid="version">{version ?? ''}</p>
          <p data-testid="autosave">{autosave}</p>
        </>
      )}
    </main>
  );
}
