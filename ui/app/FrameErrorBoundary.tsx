// A render error anywhere in the window would otherwise unmount the whole
// frame and leave it empty. The boundary shows what failed instead and offers
// the way back: reloading the interface, after which the automatic save
// offers the last session it wrote. It also stops that save from writing, so
// the state that broke the window never replaces the last good one.

import { Component, type ReactNode } from 'react';
import { useTranslation } from '../base/i18n/useTranslation';

export interface FrameErrorBoundaryProps {
  children: ReactNode;
  // Called once when a render error is caught.
  onError(): void;
  reload?(): void;
}

interface State {
  failure: { message: string } | null;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message || error.name;
  return String(error);
}

export class FrameErrorBoundary extends Component<FrameErrorBoundaryProps, State> {
  state: State = { failure: null };

  static getDerivedStateFromError(error: unknown): State {
    return { failure: { message: messageOf(error) } };
  }

  componentDidCatch() {
    this.props.onError();
  }

  render() {
    const { failure } = this.state;
    if (!failure) return this.props.children;
    return <FrameFailure message={failure.message} reload={this.props.reload ?? (() => window.location.reload())} />;
  }
}

function FrameFailure({ message, reload }: { message: string; reload(): void }) {
  const t = useTranslation();
  return (
    <div className="modal-overlay frame-failure" style={{ zIndex: 'var(--z-restore)' }}>
      <div className="confirm" role="alertdialog" aria-modal="true" aria-labelledby="frame-failure-title">
        <div className="confirm-title" id="frame-failure-title">
          {t('recover.title')}
        </div>
        <div className="confirm-body">{t('recover.body')}</div>
        <div className="confirm-body msg-err frame-failure-detail">{message}</div>
        <div className="confirm-actions">
          <button type="button" className="btn btn-primary" onClick={reload}>
            {t('recover.reload')}
          </button>
        </div>
      </div>
    </div>
  );
}
