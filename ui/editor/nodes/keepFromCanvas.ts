import type { SyntheticEvent } from 'react';

// Page controls over the stage must not start a canvas gesture underneath.
export const keepFromCanvas = (e: SyntheticEvent) => e.stopPropagation();
