// The strip's slot for the save-as-template button, which comes with the user
// templates (a component without properties).

export { SaveTemplateButton } from '../../library/SaveTemplateButton';
