// The dialog the top bar opens and keeps mounted.

export { VariantsDialog } from './VariantsDialog';
