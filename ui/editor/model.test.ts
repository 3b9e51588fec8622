import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultBackground, makeSlide, newId } from './model';

const uuidV4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

afterEach(() => vi.unstubAllGlobals());

describe('newId', () => {
  it('is a random version 4 UUID', () => {
    const ids = new Set(Array.from({ length: 100 }, newId));
    expect(ids.size).toBe(100);
    for (const id of ids) expect(id).toMatch(uuidV4);
  });

  it('keeps the same form where randomUUID is missing (a page outside a secure context)', () => {
    vi.stubGlobal('crypto', { getRandomValues: (b: Uint8Array) => b.fill(0xff) });
    expect(newId()).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
  });
});

describe('makeSlide', () => {
  it('gives a new id and the fields in record order', () => {
    const bg = { ...defaultBackground };
    const a = makeSlide('Slide 1', [], null, bg);
    const b = makeSlide('Slide 1', [], null, bg);
    expect(Object.keys(a)).toEqual(['id', 'label', 'elements', 'screenshot', 'background']);
    expect(a).toMatchObject({ label: 'Slide 1', elements: [], screenshot: null, background: bg });
    expect(a.id).toMatch(uuidV4);
    expect(a.id).not.toBe(b.id);
  });
});

describe('defaultBackground', () => {
  it('is the indigo-to-violet linear gradient, with no gradient type', () => {
    expect(defaultBackground).toEqual({
      type: 'gradient',
      color: '#6366f1',
      gradientFrom: '#6366f1',
      gradientTo: '#8b5cf6',
      gradientAngle: 135,
    });
    expect('gradientType' in defaultBackground).toBe(false);
    expect(Object.isFrozen(defaultBackground)).toBe(true);
  });
});
