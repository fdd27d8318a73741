// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterEach, describe, expect, it } from 'vitest'
import type { BundleReport, ReportedChunk } from './bundle-report'
import { largestLazyChunks, largestStartModules, readReport, startPage } from './bundle-size'

let dist = ''
afterEach(() => rmSync(dist, { recursive: true, force: true }))

function chunk(file: string, more: Partial<ReportedChunk> = {}): ReportedChunk {
  return { file, isEntry: false, imports: [], dynamicImports: [], css: [], modules: [], ...more }
}

function built(files: Record<string, string>, chunks: ReportedChunk[]): BundleReport {
  dist = mkdtempSync(join(tmpdir(), 'orv-bundle-size-'))
  mkdirSync(join(dist, 'assets'))
  for (const [file, text] of Object.entries(files)) writeFileSync(join(dist, file), text)
  return { outDir: dist, chunks }
}

const SHELL = `<!doctype html><html><head>
<script type="module" crossorigin src="/assets/index.js"></script>
<link rel="modulepreload" crossorigin href="/assets/preloaded.js">
<link rel="stylesheet" crossorigin href="/assets/index.css">
</head><body><div id="app"></div></body></html>`

describe('the start page of a build', () => {
  it('takes the entry, its preloads and their static imports, and leaves dynamic ones out', () => {
    const report = built(
      {
        'index.html': SHELL,
        'assets/index.js': 'a'.repeat(300),
        'assets/preloaded.js': 'b'.repeat(200),
        'assets/shared.js': 'c'.repeat(100),
        'assets/dialog.js': 'd'.repeat(5000),
        'assets/index.css': 'e'.repeat(50),
        'assets/shared.css': 'f'.repeat(40),
        'assets/dialog.css': 'g'.repeat(30),
      },
      [
        chunk('assets/index.js', {
          isEntry: true,
          imports: ['assets/shared.js'],
          dynamicImports: ['assets/dialog.js'],
          modules: [
            { id: 'core/main.ts', bytes: 300, gzip: 20 },
            { id: 'node_modules/vue/index.js', bytes: 900, gzip: 90 },
          ],
        }),
        chunk('assets/preloaded.js', { imports: ['assets/shared.js'] }),
        chunk('assets/shared.js', {
          css: ['assets/shared.css'],
          modules: [{ id: 'core/ui/utils.ts', bytes: 100, gzip: 40 }],
        }),
        chunk('assets/dialog.js', {
          css: ['assets/dialog.css'],
          modules: [{ id: 'node_modules/zod/index.js', bytes: 5000 }],
        }),
      ],
    )
    const page = startPage(dist, report)
    expect(page.js.map((f) => f.file).sort()).toEqual([
      'assets/index.js',
      'assets/preloaded.js',
      'assets/shared.js',
    ])
    expect(page.js.find((f) => f.file === 'assets/index.js')?.raw).toBe(300)
    expect(page.css.map((f) => f.file).sort()).toEqual(['assets/index.css', 'assets/shared.css'])
    expect(largestStartModules(report, page, 2).map((m) => m.id)).toEqual([
      'node_modules/vue/index.js',
      'core/ui/utils.ts',
    ])
    expect(largestLazyChunks(dist, report, page, 5).map((f) => f.file)).toEqual([
      'assets/dialog.js',
    ])
  })

  it('lists a lazy chunk of styles alone, which has no script once built, by its style sheet', () => {
    const report = built(
      {
        'index.html': SHELL,
        'assets/index.js': 'a'.repeat(300),
        'assets/preloaded.js': 'b',
        'assets/index.css': 'c',
        'assets/lazy.js': 'd'.repeat(2000),
        'assets/transitions.css': 'e'.repeat(40),
      },
      [
        chunk('assets/index.js', { isEntry: true, dynamicImports: ['assets/lazy.js'] }),
        chunk('assets/preloaded.js'),
        chunk('assets/lazy.js', { imports: ['assets/transitions.js'] }),
        chunk('assets/transitions.js', { css: ['assets/transitions.css'] }),
      ],
    )
    const page = startPage(dist, report)
    expect(largestLazyChunks(dist, report, page, 5).map((f) => f.file)).toEqual([
      'assets/lazy.js',
      'assets/transitions.css',
    ])
  })

  it.each([
    ['a chunk the record does not know', [chunk('assets/other.js', { isEntry: true })]],
    ['a recorded chunk whose file is gone', [chunk('assets/index.js'), chunk('assets/gone.js')]],
  ])('refuses %s: the record is of another build', (_case, chunks) => {
    const shell = SHELL.replace('/assets/preloaded.js', '/assets/gone.js')
    const report = built({ 'index.html': shell, 'assets/index.js': 'x' }, chunks)
    expect(() => startPage(dist, report)).toThrow(/build the web folder again/)
  })

  it('refuses a record written for another folder', () => {
    const report = built({ 'index.html': SHELL }, [])
    const file = join(dist, 'report.json')
    writeFileSync(file, JSON.stringify({ ...report, outDir: '/elsewhere/dist' }))
    expect(() => readReport(dist, file)).toThrow(/describes \/elsewhere\/dist/)
  })
})
