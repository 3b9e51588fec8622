// The real frame with the editor store and the caption helpers reachable from
// the test, so it can lay out a slide no library can make yet.
import { createRoot } from 'react-dom/client';
import '../../../ui/base/fonts.css';
import '../../../ui/base/styles.css';
import { applyInterfaceFonts } from '../../../ui/base/fonts';
import { App } from '../../../ui/app/App';
import { useEditorStore } from '../../../ui/editor/store';
import * as textTools from '../../../ui/editor/inspector/textTools';

Object.assign(window, { editorStore: useEditorStore, textTools });
applyInterfaceFonts(document.documentElement);
createRoot(document.getElementById('root')!).render(<App />);
