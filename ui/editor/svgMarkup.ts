// A few lines for writing the frame drawings as SVG text: one element per line,
// attribute values escaped so that a colour text can never break the markup.

export type Attrs = Record<string, string | number>;

export function escapeAttr(value: string | number): string {
  return String(value).replace(/[&<>"]/g, (ch) => `&${{ '&': 'amp', '<': 'lt', '>': 'gt', '"': 'quot' }[ch]};`);
}

export function attrText(attrs: Attrs): string {
  return Object.entries(attrs)
    .map(([k, v]) => ` ${k}="${escapeAttr(v)}"`)
    .join('');
}

export function tag(name: string, attrs: Attrs): string {
  return `<${name}${attrText(attrs)}/>`;
}

// Without a view box the document is exactly width × height: anything drawn
// outside (the half of a button that sticks out) is cut off.
export function svgDocument(width: number, height: number, lines: string[]): string {
  return [`<svg xmlns="http://www.w3.org/2000/svg"${attrText({ width, height })}>`, ...lines, '</svg>'].join('\n');
}

// A mask named "m" that is white over `white` and black (a hole) over `holes`.
export function maskLines(white: Attrs, ...holes: Attrs[]): string[] {
  return [
    '<mask id="m">',
    tag('rect', { ...white, fill: 'white' }),
    ...holes.map((h) => tag('rect', { ...h, fill: 'black' })),
    '</mask>',
  ];
}

export const masked = { mask: 'url(#m)' } as const;
