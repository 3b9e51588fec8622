// The strip's slot for the save-as-template button, which comes with the user
// templates. Until it lands the place stays empty; it lands by replacing the
// line below with a re-export of the button (a component without properties).

import type { ComponentType } from 'react';

export const SaveTemplateButton: ComponentType | null = null;
