import { iconDrawing, type IconName, type IconShape } from './icons';

export interface IconProps {
  name: IconName;
  size?: number;
  strokeWidth?: number;
  className?: string;
}

function Shape({ shape }: { shape: IconShape }) {
  switch (shape.type) {
    case 'path':
      return <path d={shape.d} />;
    case 'rect':
      return <rect x={shape.x} y={shape.y} width={shape.width} height={shape.height} rx={shape.rx} />;
    case 'circle':
      return <circle cx={shape.cx} cy={shape.cy} r={shape.r} />;
  }
}

export function Icon({ name, size = 16, strokeWidth = 1.8, className }: IconProps) {
  // Names come from stored data too (library items, templates): an unknown one draws nothing.
  const drawing = iconDrawing(name);
  const filled = drawing?.filled === true;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill={filled ? 'currentColor' : 'none'}
      stroke={filled ? 'none' : 'currentColor'}
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      className={className}
    >
      {drawing?.shapes.map((shape, i) => (
        <Shape key={i} shape={shape} />
      ))}
    </svg>
  );
}
