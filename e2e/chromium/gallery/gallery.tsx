// Every icon and shared primitive on one page, for the browser check of their looks.
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../ui/base/fonts.css';
import '../../../ui/base/styles.css';
import { applyInterfaceFonts } from '../../../ui/base/fonts';
import { Icon } from '../../../ui/base/primitives/Icon';
import { iconNames } from '../../../ui/base/primitives/icons';
import { Modal } from '../../../ui/base/primitives/Modal';
import { Tooltip } from '../../../ui/base/primitives/Tooltip';
import { useSettingsStore } from '../../../ui/base/i18n/settingsStore';
import { uiLanguages } from '../../../ui/base/i18n/uiLanguages';
import { useTranslation } from '../../../ui/base/i18n/useTranslation';

function Gallery() {
  const t = useTranslation();
  const locale = useSettingsStore((s) => s.locale);
  const setLocale = useSettingsStore((s) => s.setLocale);
  const [open, setOpen] = useState(false);
  const [tab, setTab] = useState(0);

  return (
    <main style={{ padding: 24, display: 'grid', gap: 20, maxWidth: 1100 }}>
      <section style={{ display: 'grid', gridTemplateColumns: 'repeat(10, 1fr)', gap: 10 }}>
        {iconNames.map((name) => (
          <div key={name} data-icon={name} style={{ display: 'grid', justifyItems: 'center', gap: 4 }}>
            <Icon name={name} size={36} />
            <span style={{ fontSize: 10, color: 'var(--text-muted)' }}>{name}</span>
          </div>
        ))}
      </section>

      <section style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
        <button className="btn btn-primary">
          <Icon name="download" size={15} />
          {t('toolbar.exportAll')}
        </button>
        <button className="btn btn-secondary">
          <Icon name="uploadCloud" size={15} />
          {t('toolbar.publish')}
        </button>
        <button className="btn btn-ghost">
          <Icon name="layout" size={15} />
          {t('toolbar.templates')}
        </button>
        <button className="btn btn-danger">{t('cred.remove')}</button>
        <button className="btn btn-primary" disabled>
          {t('toolbar.exporting')}
        </button>
        <Tooltip label={t('toolbar.tip.undo')} shortcut="⌘Z">
          <button className="icon-btn" id="tip-trigger">
            <Icon name="undo" />
          </button>
        </Tooltip>
        <button className="icon-btn" disabled>
          <Icon name="redo" />
        </button>
        <button className="slide-action-btn danger">
          <Icon name="trash" size={12} />
        </button>
        <span className="beta-tag">{t('common.beta')}</span>
        <kbd>⌘⇧E</kbd>
        <button className="btn btn-secondary" id="open-modal" onClick={() => setOpen(true)}>
          <Icon name="gear" size={14} />
          {t('settings.title')}
        </button>
      </section>

      <section style={{ display: 'grid', gridTemplateColumns: '1fr 1fr 1fr', gap: 20 }}>
        <div>
          <label className="field-label">{t('settings.language')}</label>
          <div className="seg">
            {uiLanguages.map((l) => (
              <button
                key={l.code}
                className={`seg-btn${l.code === locale ? ' active' : ''}`}
                onClick={() => setLocale(l.code)}
              >
                {l.native}
              </button>
            ))}
          </div>
          <label className="field-label">{t('publish.packageName')}</label>
          <input className="input" placeholder="com.example.app" />
          <label className="field-label">{t('publish.imageType')}</label>
          <select className="select">
            <option>phoneScreenshots</option>
          </select>
        </div>
        <div>
          <label className="field-label">{t('sidebar.content')}</label>
          <textarea className="textarea" rows={3} defaultValue={t('restore.body')} />
          <label className="field-label">{t('sidebar.bgAngle')}</label>
          <input className="prop-slider" type="range" min={0} max={360} defaultValue={135} />
          <div className="progress" style={{ marginTop: 10 }}>
            <div className="progress-fill" style={{ width: '40%' }} />
          </div>
        </div>
        <div style={{ display: 'grid', gap: 6, alignContent: 'start' }}>
          <p className="note-warn with-icon">
            <Icon name="warning" size={12} />
            {t('publish.draftNote')}
          </p>
          <p className="msg-ok">{t('publish.done', { n: 3 })}</p>
          <p className="msg-err">{t('publish.pkgRequired')}</p>
          <p className="msg-busy">{t('publish.connecting')}…</p>
          <p>
            <span className="status-ok with-icon">
              <Icon name="check" size={12} strokeWidth={2.4} />
              {t('cred.configured')}
            </span>{' '}
            <span className="status-off">{t('cred.notConfigured')}</span>
          </p>
          <p className="intro-note">{t('cred.intro')}</p>
          <p className="hint">{t('emulator.selectDevice')}</p>
          <div id="scroller" style={{ height: 60, overflow: 'auto', background: 'var(--bg-1)' }}>
            <div style={{ height: 200, padding: 6 }}>{t('variants.hint')}</div>
          </div>
        </div>
      </section>

      <Modal
        isOpen={open}
        onClose={() => setOpen(false)}
        title={
          <>
            <Icon name="gear" size={17} />
            {t('settings.title')}
          </>
        }
      >
        <div className="tabs">
          {['App Store Connect', 'Google Play'].map((name, i) => (
            <button key={name} className={`tab${tab === i ? ' active' : ''}`} onClick={() => setTab(i)}>
              {name}
            </button>
          ))}
        </div>
        <label className="field-label">{t('settings.updates')}</label>
        <p className="intro-note">{t('settings.version', { version: '0.1.3' })}</p>
        <div className="modal-footer">
          <span className="footer-note">H.264 · 30fps</span>
          <button className="btn btn-secondary" onClick={() => setOpen(false)}>
            {t('templates.cancel')}
          </button>
          <button className="btn btn-primary">
            <Icon name="refresh" size={14} />
            {t('settings.checkUpdates')}
          </button>
        </div>
      </Modal>
    </main>
  );
}

applyInterfaceFonts(document.documentElement);
createRoot(document.getElementById('root')!).render(<Gallery />);
