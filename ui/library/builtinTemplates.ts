// The ready-made designs of the templates dialog. They are laid out for the
// default preset's 368 × 800 canvas and applied at these coordinates whatever
// the canvas size: texts start at x 32 and the frames run below the bottom
// edge, as a phone held up from below.

import type { Background, FontStyle, PointerDirection } from '../editor/model';
import type { TemplateElement } from './templateFile';

export interface BuiltinTemplate {
  id: string;
  name: string;
  description: string;
  background: Background;
  elements: TemplateElement[];
}

export const templateMargin = 32;

export function templateFrame(y: number, tilt?: number): TemplateElement {
  const frame: TemplateElement = { type: 'frame', device: 'iphone-17-pro', x: 36, y, width: 296, height: 622 };
  return tilt === undefined ? frame : { ...frame, tilt };
}

function text(
  x: number,
  y: number,
  content: string,
  fontFamily: string,
  fontSize: number,
  fontStyle: FontStyle,
  fill: string,
): TemplateElement {
  return { type: 'text', x, y, text: content, fontSize, fontFamily, fill, fontStyle };
}

function emoji(x: number, y: number, character: string, fontSize: number): TemplateElement {
  return { type: 'emoji', x, y, emoji: character, fontSize };
}

function callout(
  x: number,
  y: number,
  content: string,
  fontSize: number,
  fill: string,
  textColor: string,
  pointerDirection: PointerDirection,
): TemplateElement {
  return { type: 'callout', x, y, text: content, fontSize, fill, textColor, pointerDirection };
}

function linear(from: string, to: string, angle: number, color: string): Background {
  return { type: 'gradient', color, gradientFrom: from, gradientTo: to, gradientAngle: angle };
}

function radial(from: string, to: string, angle: number, color: string): Background {
  return { ...linear(from, to, angle, color), gradientType: 'radial' };
}

function solid(color: string): Background {
  return { type: 'solid', color };
}

function template(
  id: string,
  name: string,
  description: string,
  background: Background,
  elements: TemplateElement[],
): BuiltinTemplate {
  return { id, name, description, background, elements };
}

const m = templateMargin;
const stars = (y: number, size: number, xs: number[], character = '\u2B50') =>
  xs.map((x) => emoji(x, y, character, size));

export const builtinTemplates: readonly BuiltinTemplate[] = [
  template(
    'headline-dark',
    'Bold Headline',
    'Large title and device mockup on a deep dark gradient',
    linear('#1a1a2e', '#16213e', 135, '#1a1a2e'),
    [
      text(m, 64, 'Your App Name', 'Poppins', 38, 'bold', '#ffffff'),
      text(m, 126, 'The best way to do\nsomething amazing.', 'Inter', 18, 'normal', '#aaaacc'),
      templateFrame(280),
    ],
  ),
  template(
    'light-subtitle',
    'Light & Clean',
    'Bright background, strong subtitle and device mockup',
    linear('#f0f4ff', '#dde8ff', 160, '#f0f4ff'),
    [
      text(m, 64, 'Meet Your New\nFavorite App', 'Poppins', 38, 'bold', '#1a1a2e'),
      text(m, 164, 'Beautifully designed,\npowerfully simple.', 'Inter', 18, 'normal', '#4a4a7a'),
      templateFrame(280),
    ],
  ),
  template(
    'colorful-gradient',
    'Vivid Gradient',
    'Eye-catching purple-to-pink gradient with device mockup',
    linear('#6366f1', '#ec4899', 135, '#6366f1'),
    [
      emoji(m, 64, '\u{1F680}', 36),
      text(m, 112, 'Launch Faster', 'Poppins', 38, 'bold', '#ffffff'),
      text(m, 172, 'Ship your ideas to the\nApp Store in minutes.', 'Inter', 18, 'normal', 'rgba(255,255,255,0.82)'),
      templateFrame(280),
    ],
  ),
  template('minimal-white', 'Minimal White', 'Ultra-clean layout on pure white', solid('#ffffff'), [
    text(m, 72, 'Simple.', 'Poppins', 50, 'bold', '#111118'),
    text(m, 138, 'Beautiful.', 'Poppins', 50, 'bold', '#6366f1'),
    text(m, 204, 'Powerful.', 'Poppins', 50, 'bold', '#111118'),
  ]),
  template(
    'feature-list',
    'Feature Highlights',
    'Bullet-style feature list with emojis',
    linear('#0f172a', '#1e293b', 160, '#0f172a'),
    [
      text(m, 64, 'Everything\nyou need', 'Poppins', 36, 'bold', '#ffffff'),
      emoji(m, 180, '\u26A1', 22),
      text(64, 183, 'Lightning fast performance', 'Inter', 16, 'normal', '#94a3b8'),
      emoji(m, 232, '\u{1F512}', 22),
      text(64, 235, 'End-to-end encryption', 'Inter', 16, 'normal', '#94a3b8'),
      emoji(m, 284, '\u2601\uFE0F', 22),
      text(64, 287, 'Sync across all devices', 'Inter', 16, 'normal', '#94a3b8'),
    ],
  ),
  template(
    'app-store-promo',
    'App Store Promo',
    'Award kicker, star rating and device mockup',
    linear('#0077b6', '#00b4d8', 145, '#00b4d8'),
    [
      text(m, 64, '#1 APP OF THE YEAR', 'Inter', 12, 'normal', 'rgba(255,255,255,0.75)'),
      text(m, 88, 'The App That\nChanges It All', 'Poppins', 34, 'bold', '#ffffff'),
      ...stars(176, 20, [32, 60, 88, 116, 144]),
      text(m, 212, 'Over 1M downloads', 'Inter', 15, 'normal', 'rgba(255,255,255,0.80)'),
      templateFrame(272),
    ],
  ),
  template(
    'dark-neon',
    'Dark Neon',
    'Cyberpunk energy with bright cyan on deep dark',
    linear('#050a0e', '#0d1b2a', 135, '#050a0e'),
    [
      emoji(m, 64, '\u26A1', 34),
      text(m, 112, 'Power Up', 'Poppins', 42, 'bold', '#00f5d4'),
      text(m, 176, 'Supercharge your workflow\nwith intelligent tools.', 'Inter', 17, 'normal', '#7ecac3'),
    ],
  ),
  template(
    'warm-sunset',
    'Warm Sunset',
    'Vibrant orange-to-amber gradient with bold white text',
    linear('#f77f00', '#fcbf49', 145, '#f77f00'),
    [
      emoji(m, 64, '\u{1F305}', 40),
      text(m, 118, 'Live Your\nBest Life', 'Poppins', 44, 'bold', '#ffffff'),
      text(m, 228, 'Every day is a new start.', 'Inter', 18, 'normal', 'rgba(255,255,255,0.80)'),
    ],
  ),
  template(
    'midnight-pro',
    'Midnight Pro',
    'Deep navy with gold label \u2014 premium and elegant',
    linear('#000814', '#001d3d', 160, '#000814'),
    [
      text(m, 64, 'P R E M I U M', 'Inter', 12, 'normal', '#ffd60a'),
      text(m, 90, 'Crafted for\nPerfectionists', 'Playfair Display', 38, 'bold', '#ffffff'),
      text(m, 190, 'Every detail matters.', 'Inter', 18, 'normal', '#8d99ae'),
      ...stars(228, 16, [32, 56, 80], '\u2605'),
    ],
  ),
  template(
    'social-proof',
    'Social Proof',
    'Five-star rating and a punchy testimonial quote',
    linear('#1a1a24', '#0f0f18', 160, '#1a1a24'),
    [
      ...stars(64, 24, [32, 64, 96, 128, 160]),
      text(m, 106, '"Absolutely incredible.\nChanged how I work."', 'Playfair Display', 24, 'bold', '#ffffff'),
      text(m, 178, '\u2014 50,000+ five-star reviews', 'Inter', 14, 'normal', '#8888aa'),
    ],
  ),
  template(
    'big-stat',
    'Big Number',
    'Highlight a key metric with an oversized number',
    linear('#4f46e5', '#7c3aed', 135, '#4f46e5'),
    [
      text(m, 64, '10\u00D7', 'Poppins', 100, 'bold', '#ffffff'),
      text(m, 188, 'Faster than before', 'Poppins', 26, 'bold', 'rgba(255,255,255,0.95)'),
      text(
        m,
        228,
        'Our new engine delivers\nresults at record speed.',
        'Inter',
        16,
        'normal',
        'rgba(255,255,255,0.62)',
      ),
    ],
  ),
  template(
    'new-feature',
    'New Feature',
    'Update announcement with callout and device mockup',
    linear('#064e3b', '#065f46', 150, '#064e3b'),
    [
      text(m, 64, "WHAT'S NEW", 'Inter', 12, 'normal', '#6ee7b7'),
      text(m, 90, 'Introducing\nDark Mode', 'Poppins', 40, 'bold', '#ffffff'),
      text(m, 192, 'A completely redesigned\ninterface \u2014 easy on the eyes.', 'Inter', 17, 'normal', '#a7f3d0'),
      callout(204, 246, 'Try it \u2192', 15, '#10b981', '#ffffff', 'down'),
      templateFrame(292),
    ],
  ),
  template(
    'pastel-soft',
    'Pastel Soft',
    'Gentle lavender-to-rose gradient, warm and approachable',
    linear('#ddd6fe', '#fbcfe8', 140, '#e0c3fc'),
    [
      emoji(m, 64, '\u{1F338}', 40),
      text(m, 118, 'Take care of\nyourself today', 'Playfair Display', 36, 'bold', '#2d1b69'),
      text(m, 212, 'Mindfulness made\nbeautifully simple.', 'Inter', 17, 'normal', '#4c3575'),
    ],
  ),
  template(
    'ice-frost',
    'Ice & Frost',
    'Crisp sky-blue gradient with device mockup',
    linear('#e0f2fe', '#bae6fd', 145, '#e0f2fe'),
    [
      emoji(m, 64, '\u2744\uFE0F', 36),
      text(m, 112, 'Crystal\nClear Focus', 'Poppins', 40, 'bold', '#0c4a6e'),
      text(m, 214, 'Distraction-free.\nBeautifully minimal.', 'Inter', 17, 'normal', '#075985'),
      templateFrame(300),
    ],
  ),
  template(
    'dev-dark',
    'Terminal',
    'Developer-focused dark layout with green accents',
    linear('#030712', '#0a0f1e', 135, '#030712'),
    [
      text(m, 64, '> tavro --ship', 'Courier New', 16, 'normal', '#22c55e'),
      text(m, 96, 'Build Faster.\nShip Smarter.', 'Poppins', 38, 'bold', '#f0fdf4'),
      text(m, 194, "The developer tool\nyou've been waiting for.", 'Inter', 17, 'normal', '#4ade80'),
    ],
  ),
  template(
    'three-words',
    'Three Words',
    'Three bold stacked words \u2014 simple and impactful',
    linear('#18181b', '#27272a', 145, '#18181b'),
    [
      text(m, 64, 'Fast.', 'Poppins', 62, 'bold', '#6366f1'),
      text(m, 150, 'Secure.', 'Poppins', 62, 'bold', '#ffffff'),
      text(m, 236, 'Yours.', 'Poppins', 62, 'bold', '#a1a1aa'),
    ],
  ),
  template(
    'centered-cta',
    'Bold CTA',
    'High-urgency promo with a closing call-to-action',
    linear('#dc2626', '#b91c1c', 150, '#dc2626'),
    [
      emoji(m, 64, '\u{1F525}', 40),
      text(m, 118, "Don't Miss Out", 'Poppins', 36, 'bold', '#ffffff'),
      text(m, 176, 'Limited time. Unlimited\npossibilities.', 'Inter', 18, 'normal', 'rgba(255,255,255,0.80)'),
      text(m, 240, 'Get it free today \u2192', 'Inter', 17, 'normal', '#fecaca'),
    ],
  ),
  template('monochrome-impact', 'Monochrome', 'Black and white contrast with a single color punch', solid('#000000'), [
    text(m, 72, 'One app.', 'Impact', 46, 'normal', '#ffffff'),
    text(m, 140, 'Infinite', 'Impact', 46, 'normal', '#6366f1'),
    text(m, 208, 'possibilities.', 'Impact', 46, 'normal', '#ffffff'),
  ]),
  template(
    'radial-glow',
    'Radial Glow',
    'Spotlight radial gradient drawing the eye to the center',
    radial('#6d28d9', '#0b0620', 135, '#312e81'),
    [
      emoji(m, 64, '\u{1F4A1}', 40),
      text(m, 116, 'Bright Ideas,\nDelivered', 'Poppins', 38, 'bold', '#ffffff'),
      text(m, 214, 'Everything clicks into place.', 'Inter', 17, 'normal', '#c4b5fd'),
    ],
  ),
  template(
    'spotlight-dark',
    'Spotlight',
    'Radial glow on near-black \u2014 dramatic product focus',
    radial('#1f2937', '#030507', 135, '#111827'),
    [
      text(m, 64, 'In the\nSpotlight', 'Playfair Display', 46, 'bold', '#ffffff'),
      text(m, 180, "The one everyone's\ntalking about.", 'Inter', 17, 'normal', '#9ca3af'),
      emoji(296, 248, '\u{1F3AF}', 40),
    ],
  ),
  template(
    'forest-calm',
    'Forest Calm',
    'Fresh green gradient with device mockup',
    linear('#166534', '#052e16', 180, '#14532d'),
    [
      emoji(m, 64, '\u{1F33F}', 36),
      text(m, 112, 'Grow at Your\nOwn Pace', 'Poppins', 38, 'bold', '#f0fdf4'),
      text(m, 210, 'Habits that stick, naturally.', 'Inter', 17, 'normal', '#86efac'),
      templateFrame(272),
    ],
  ),
  template(
    'coral-pop',
    'Coral Pop',
    'Playful coral gradient with a tilted device mockup',
    linear('#fb7185', '#f43f5e', 90, '#fb7185'),
    [
      text(m, 64, 'Say Hello\nto Fun', 'Poppins', 46, 'bold', '#ffffff'),
      emoji(204, 112, '\u{1F389}', 44),
      text(m, 178, 'Made to make you smile.', 'Inter', 18, 'normal', 'rgba(255,255,255,0.85)'),
      templateFrame(288, 0.12),
    ],
  ),
  template(
    'golden-hour',
    'Golden Hour',
    'Warm amber gradient with an upscale gold headline',
    linear('#b45309', '#1c1207', 165, '#78350f'),
    [
      text(m, 64, 'EXCLUSIVE', 'Inter', 12, 'normal', '#fbbf24'),
      text(m, 92, 'Made to\nLast', 'Playfair Display', 46, 'bold', '#fef3c7'),
      text(m, 208, 'Quality you can feel.', 'Inter', 17, 'normal', '#d6b98c'),
    ],
  ),
  template(
    'fintech-blue',
    'Fintech Blue',
    'Trustworthy blue with headline metric and device mockup',
    linear('#1e40af', '#172554', 160, '#1e3a8a'),
    [
      text(m, 64, 'Your money,\nin control', 'Poppins', 36, 'bold', '#ffffff'),
      text(m, 162, '$2.4B', 'Poppins', 58, 'bold', '#60a5fa'),
      text(m, 232, 'managed securely for our users.', 'Inter', 15, 'normal', '#93c5fd'),
      templateFrame(288),
    ],
  ),
  template(
    'retro-wave',
    'Retro Wave',
    '80s synthwave gradient, magenta to indigo',
    linear('#db2777', '#1e1b4b', 200, '#701a75'),
    [
      emoji(m, 64, '\u{1F579}\uFE0F', 38),
      text(m, 114, 'Play the\nFuture', 'Poppins', 44, 'bold', '#ffffff'),
      text(m, 224, 'Retro vibes, modern power.', 'Inter', 17, 'normal', '#f0abfc'),
    ],
  ),
  template(
    'fresh-mint',
    'Fresh Mint',
    'Light mint gradient, clean and health-focused',
    linear('#ecfdf5', '#a7f3d0', 135, '#d1fae5'),
    [
      emoji(m, 64, '\u{1F951}', 40),
      text(m, 118, 'Feel Good\nEvery Day', 'Poppins', 40, 'bold', '#064e3b'),
      text(m, 220, 'Wellness that fits\nyour life.', 'Inter', 17, 'normal', '#047857'),
    ],
  ),
  template(
    'bold-question',
    'Big Question',
    'Hook the viewer with an oversized question',
    linear('#ea580c', '#7c2d12', 135, '#7c2d12'),
    [
      text(m, 64, 'Tired of\ndoing it the\nhard way?', 'Poppins', 40, 'bold', '#ffffff'),
      text(m, 216, "There's a better way. \u2192", 'Inter', 17, 'normal', '#fed7aa'),
    ],
  ),
];
