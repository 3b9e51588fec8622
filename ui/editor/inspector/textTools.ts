// The caption helpers the inspector shares with the canvas's text nodes.
export { availableTextWidth, fontChoices, toggleBold, toggleItalic } from '../nodes/textLayout';
export { fallbackFontStack, withFallback } from '../../base/fonts';
export { requestFonts, useFontsEpoch } from '../../base/fontLoading';
export { fitScale } from '../nodes/fitScale';
