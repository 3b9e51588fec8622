// The shell loads the page again after its web process ended with this mark
// on the address. It is taken off as soon as it is read, so that a reload by
// the user (which loads the address as it stands) is never taken for one.

const reloadMark = '#web-process-ended';

let marked: boolean | undefined;

// Read once per page: the frame's start-up may run twice in development
// (strict mode) and must get the same answer both times.
export function reloadedAfterProcessEnd(): boolean {
  if (marked === undefined) {
    const { location, history } = window;
    marked = location.hash === reloadMark;
    if (marked) history.replaceState(history.state, '', location.pathname + location.search);
  }
  return marked;
}
