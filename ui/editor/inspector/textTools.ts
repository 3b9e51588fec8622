// The caption helpers the inspector shares with the canvas's text nodes.
export { availableTextWidth, fallbackFontStack, fontChoices, toggleBold, toggleItalic } from '../nodes/textLayout';
export { fitScale } from '../nodes/fitScale';
