import { afterEach, describe, expect, it } from 'vitest';
import * as drag from './dragState';

afterEach(() => {
  drag.endDrag();
});

describe('drag state', () => {
  it('carries the payload text and the ghost from the library to the drop', () => {
    expect(drag.isDragging()).toBe(false);
    const ghost = document.createElement('div');
    drag.beginDrag({ type: 'image', src: 'data:image/svg+xml,x', width: 64 }, ghost);
    expect(drag.isDragging()).toBe(true);
    expect(drag.dragPayload).toBe('{"type":"image","src":"data:image/svg+xml,x","width":64}');
    expect(drag.dragGhost).toBe(ghost);
    expect(ghost.parentNode).toBe(document.body);
    expect(document.body.style.getPropertyValue('user-select')).toBe('none');

    expect(drag.endDrag()).toBe('{"type":"image","src":"data:image/svg+xml,x","width":64}');
    expect([drag.isDragging(), drag.dragPayload, drag.dragGhost]).toEqual([false, null, null]);
    expect(ghost.parentNode).toBeNull();
    expect(document.body.style.getPropertyValue('user-select')).toBe('');
  });

  it('answers null when no drag is under way', () => {
    expect(drag.endDrag()).toBeNull();
  });
});

describe('parseDragPayload', () => {
  it.each([
    ['{"type":"frame","device":"pixel-9"}', { type: 'frame', device: 'pixel-9' }],
    ['{"type":"text"}', { type: 'text' }],
    ['{"type":"arrow","extra":1}', { type: 'arrow' }],
    ['{"type":"callout"}', { type: 'callout' }],
    ['{"type":"emoji","emoji":"🔥"}', { type: 'emoji', emoji: '🔥' }],
    ['{"type":"image","src":"s"}', { type: 'image', src: 's' }],
    ['{"type":"image","src":"s","width":10,"height":20}', { type: 'image', src: 's', width: 10, height: 20 }],
    ['{"type":"frame"}', null],
    ['{"type":"emoji"}', null],
    ['{"type":"image","src":"s","width":"10"}', null],
    ['{"type":"sticker"}', null],
    ['{"type":"constructor"}', null],
    ['[]', null],
    ['null', null],
    ['not json', null],
  ])('%s → %j', (text, expected) => {
    expect(drag.parseDragPayload(text)).toEqual(expected);
  });
});
