// The text a failed call shows: a command's error is its text already; anything
// else thrown on the way is shown by its message.
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
