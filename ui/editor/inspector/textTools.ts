// The caption helpers the inspector shares with the canvas's text nodes.
export {
  availableTextWidth,
  fallbackFontStack,
  fontChoices,
  toggleBold,
  toggleItalic,
  withFallback,
} from '../nodes/textLayout';
export { requestFonts, useFontsEpoch } from '../nodes/fontLoading';
export { fitScale } from '../nodes/fitScale';
