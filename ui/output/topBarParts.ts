// The dialogs the top bar opens and keeps mounted.

export { LocalesDialog } from '../translation/LocalesDialog';
export { VariantsDialog } from './VariantsDialog';
