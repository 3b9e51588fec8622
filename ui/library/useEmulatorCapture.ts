// Screenshots from an Android emulator or device: find the devices, let the
// user pick one when there are several, and capture it plainly (into the live
// slide) or as a light and dark pair (the live slide and a new last slide).

import { useCallback, useState } from 'react';
import { useEditorStore } from '../editor/store';
import { invokeCommand } from '../base/native';
import { darkCaptureBackground, lightCaptureBackground } from './captureImport';
import { measureFitted, setScreenshotFitted } from './fitImage';
import { copyDiagnostics } from '../editor/diagnostics';

export interface EmulatorDevice {
  id: string;
  name: string;
  platform: string;
}

interface ThemedCapture {
  light: string;
  dark: string;
}

export type CaptureStatus = 'idle' | 'detecting' | 'selecting' | 'capturing';

export interface EmulatorCapture {
  status: CaptureStatus;
  devices: EmulatorDevice[];
  // A command's error text, or the key of the no-devices message.
  error: { text: string } | { key: 'emulator.noDevices' } | null;
  copied: boolean;
  detect(themed: boolean): void;
  choose(device: EmulatorDevice): void;
  copy(): void;
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// The canvas size the sidebar last rendered with is the one captures fit to.
export function useEmulatorCapture(canvasWidth: number, canvasHeight: number): EmulatorCapture {
  const [status, setStatus] = useState<CaptureStatus>('idle');
  const [devices, setDevices] = useState<EmulatorDevice[]>([]);
  const [error, setError] = useState<EmulatorCapture['error']>(null);
  const [themed, setThemed] = useState(false);
  const [copied, setCopied] = useState(false);

  const capture = useCallback(
    async (device: EmulatorDevice, pair: boolean) => {
      setStatus('capturing');
      setError(null);
      setDevices([]);
      const args = { id: device.id, platform: device.platform };
      try {
        if (!pair) {
          const url = await invokeCommand<string>('capture_emulator', args);
          setScreenshotFitted(url, canvasWidth, canvasHeight);
        } else {
          const shot = await invokeCommand<ThemedCapture>('capture_emulator_themed', args);
          const [light, dark] = await Promise.all([
            measureFitted(shot.light, canvasWidth, canvasHeight),
            measureFitted(shot.dark, canvasWidth, canvasHeight),
          ]);
          const store = useEditorStore.getState;
          store().setBackground({ ...lightCaptureBackground });
          store().setScreenshot({ url: light.url, x: 0, y: 0, width: light.width, height: light.height });
          store().addSlide();
          store().setBackground({ ...darkCaptureBackground });
          store().setScreenshot({ url: dark.url, x: 0, y: 0, width: dark.width, height: dark.height });
        }
      } catch (e) {
        setError({ text: String(e) });
      }
      setStatus('idle');
    },
    [canvasWidth, canvasHeight],
  );

  const detect = useCallback(
    (pair: boolean) => {
      setThemed(pair);
      setStatus('detecting');
      setError(null);
      setCopied(false);
      void (async () => {
        // The listing blocks the window while adb runs: let the busy label
        // paint first.
        await nextTurn();
        let found: EmulatorDevice[];
        try {
          found = await invokeCommand<EmulatorDevice[]>('list_emulators');
        } catch (e) {
          setError({ text: String(e) });
          setStatus('idle');
          return;
        }
        if (found.length === 0) {
          setError({ key: 'emulator.noDevices' });
          setStatus('idle');
        } else if (found.length === 1) {
          await capture(found[0], pair);
        } else {
          setDevices(found);
          setStatus('selecting');
        }
      })();
    },
    [capture],
  );

  const choose = useCallback((device: EmulatorDevice) => void capture(device, themed), [capture, themed]);

  const copy = useCallback(() => {
    copyDiagnostics().then(
      () => setCopied(true),
      () => undefined,
    );
  }, []);

  return { status, devices, error, copied, detect, choose, copy };
}
