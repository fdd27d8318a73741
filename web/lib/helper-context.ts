// What the helpers need from the running app, handed to them by the modules that own it
// as those load, so that lib imports nothing above it: texts in the current language,
// studio names, where media pictures are fetched from, and the back end's file download.
// Until one is handed over, texts are their keys and nothing else is known.
export interface HelperContext {
  translate(key: string, params?: Record<string, unknown>): string
  /** The name of one of the company's studios, by id. */
  studioName(id: string): string | undefined
  /** The back end's address and the current company's id (empty without one). */
  mediaSource(): { baseUrl: string; companyId: string }
  /** The body of a GET of the back end, as bytes. */
  downloadBytes(path: string): Promise<Uint8Array>
}

let current: HelperContext = {
  translate: (key) => key,
  studioName: () => undefined,
  mediaSource: () => ({ baseUrl: '', companyId: '' }),
  downloadBytes: () => Promise.reject(new Error('no back end is set up')),
}

export function provideHelperContext(part: Partial<HelperContext>): void {
  current = { ...current, ...part }
}

export function helperContext(): HelperContext {
  return current
}
