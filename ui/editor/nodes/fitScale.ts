import Konva from 'konva';
import type { FontStyle } from '../model';
import { composedText, withFallback } from '../../base/fonts';
import { fitFactor } from './textLayout';

// The factor that fits a caption into availableWidth, measured the way the
// canvas draws it: composed, in a throw-away text node (its width is that of
// the longest line), destroyed at once.
export function fitScale(
  text: string,
  fontSize: number,
  fontFamily: string,
  fontStyle: FontStyle,
  availableWidth: number,
): number {
  if (text === '' || availableWidth <= 0) return 1;
  const probe = new Konva.Text({ text: composedText(text), fontSize, fontStyle, fontFamily: withFallback(fontFamily) });
  const measured = probe.width();
  probe.destroy();
  return fitFactor(measured, availableWidth);
}
