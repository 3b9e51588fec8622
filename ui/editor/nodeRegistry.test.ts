import { afterEach, describe, expect, it } from 'vitest';
import type Konva from 'konva';
import { elementNodeListeners, elementNodes, getElementNode, registerElementNode } from './nodeRegistry';
import { getActiveStage, setActiveStage } from './stageHolder';

const node = (name: string) => ({ name }) as unknown as Konva.Node;

afterEach(() => {
  elementNodes.clear();
  elementNodeListeners.clear();
});

describe('node registry', () => {
  it('stores and removes nodes by id and tells every listener in the order they were added', () => {
    const heard: string[] = [];
    const first = (id: string, n: Konva.Node | null) => heard.push(`first ${id} ${n ? 'node' : 'none'}`);
    // A listener may leave while it is being told; the others still hear it.
    const leaving = (id: string) => {
      heard.push(`leaving ${id}`);
      elementNodeListeners.delete(leaving);
    };
    const last = (id: string) => heard.push(`last ${id}`);
    elementNodeListeners.add(first).add(leaving).add(last);

    const a = node('a');
    registerElementNode('a', a);
    expect(getElementNode('a')).toBe(a);
    registerElementNode('a', null);
    expect(getElementNode('a')).toBeNull();
    expect(elementNodes.size).toBe(0);
    expect(heard).toEqual(['first a node', 'leaving a', 'last a', 'first a none', 'last a']);
  });

  it('finds nothing for an id never registered', () => {
    expect(getElementNode('__screenshot__')).toBeNull();
  });
});

describe('stage holder', () => {
  it('holds the mounted stage until it is unmounted', () => {
    const stage = {} as Konva.Stage;
    expect(getActiveStage()).toBeNull();
    setActiveStage(stage);
    expect(getActiveStage()).toBe(stage);
    setActiveStage(null);
    expect(getActiveStage()).toBeNull();
  });
});
