// The dialogs the top bar opens and keeps mounted. Until one lands it stands
// in here as a component that renders nothing; landing it means replacing its
// line with an import of the real one.

import type { ComponentType } from 'react';

export interface TopBarDialogProps {
  isOpen: boolean;
  onClose(): void;
}

const nothing = () => null;

export { LocalesDialog } from '../translation/LocalesDialog';
export const VariantsDialog: ComponentType<TopBarDialogProps> = nothing;
