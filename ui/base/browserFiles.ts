// File hand-overs of the plain web page: reading a chosen file and offering a
// download.

export function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  // The download has taken its own reference by the time the click returns
  // in every browser we know of, but a moment's grace costs nothing.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
