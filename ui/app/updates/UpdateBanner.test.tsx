import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../../base/i18n/settingsStore';
import { cleanup, press, render } from '../../base/testing/render';
import { UpdateBanner } from './UpdateBanner';
import { useUpdateStore, type UpdateStatus } from './updateStore';

const initial = useUpdateStore.getState();

beforeEach(() => {
  useSettingsStore.setState({ locale: 'en' });
  useUpdateStore.setState({ ...initial, install: vi.fn(async () => {}), restart: vi.fn(async () => {}) }, true);
});
afterEach(cleanup);

const banner = (c: HTMLElement) => c.querySelector<HTMLElement>('.update-banner');
const buttons = (c: HTMLElement) => [...c.querySelectorAll<HTMLButtonElement>('.update-banner button')];

describe('UpdateBanner', () => {
  it.each<[UpdateStatus, boolean]>([
    ['idle', false],
    ['checking', false],
    ['upToDate', false],
    ['error', false],
    ['available', true],
    ['downloading', true],
    ['ready', true],
  ])('in %s is shown: %s', (status, shown) => {
    useUpdateStore.setState({ status, version: '0.2.0' });
    const { container } = render(<UpdateBanner />);
    expect(banner(container) !== null).toBe(shown);
    act(() => useUpdateStore.setState({ dismissed: true }));
    expect(banner(container)).toBeNull();
  });

  it('offers a found update with Later and Update', () => {
    useUpdateStore.setState({ status: 'available', version: '0.2.0' });
    const { container } = render(<UpdateBanner />);
    expect(container.querySelector('.update-banner-text')!.textContent).toBe('Tavro 0.2.0 is available');
    expect(buttons(container).map((b) => [b.textContent, b.className])).toEqual([
      ['Later', 'btn btn-secondary'],
      ['Update', 'btn btn-primary'],
    ]);
    press(buttons(container)[1]);
    expect(useUpdateStore.getState().install).toHaveBeenCalledTimes(1);
    press(buttons(container)[0]);
    expect(useUpdateStore.getState()).toMatchObject({ dismissed: true, status: 'available' });
    expect(banner(container)).toBeNull();
  });

  it('shows the download as a rounded percentage and a bar, with nothing to press', () => {
    useUpdateStore.setState({ status: 'downloading', progress: 0.425 });
    const { container } = render(<UpdateBanner />);
    expect(container.querySelector('.update-banner-text')!.textContent).toBe('Downloading update… 43%');
    expect(container.querySelector<HTMLElement>('.update-banner-fill')!.style.width).toBe('43%');
    expect(buttons(container)).toHaveLength(0);
    act(() => useUpdateStore.setState({ progress: 1 }));
    expect(container.querySelector('.update-banner-text')!.textContent).toBe('Downloading update… 100%');
  });

  it('offers the restart once the update is installed, in the interface language', () => {
    useSettingsStore.setState({ locale: 'pt' });
    useUpdateStore.setState({ status: 'ready', version: '0.2.0' });
    const { container } = render(<UpdateBanner />);
    expect(container.querySelector('.update-banner-text')!.textContent).toBe('Atualização pronta');
    expect(buttons(container).map((b) => b.textContent)).toEqual(['Reiniciar para aplicar']);
    press(buttons(container)[0]);
    expect(useUpdateStore.getState().restart).toHaveBeenCalledTimes(1);
  });
});
