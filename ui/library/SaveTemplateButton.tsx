// The slides strip's button that saves the current slide as a template.

import { useTranslation } from '../base/i18n/useTranslation';
import { Icon } from '../base/primitives/Icon';
import { saveSlideAsTemplate } from './userTemplates';

export function SaveTemplateButton() {
  const t = useTranslation();
  return (
    <button
      type="button"
      className="slide-action-btn"
      aria-label={t('templates.saveAs')}
      title={t('templates.saveAs')}
      onClick={() => void saveSlideAsTemplate()}
    >
      <Icon name="layout" size={12} />
    </button>
  );
}
