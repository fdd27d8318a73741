// What the start page of a built web folder loads, in bytes raw and gzipped, read from
// the built files and the build's record of its chunks (scripts/bundle-report.ts).
//   tsx scripts/bundle-size.ts [--dist DIR] [--check] [--lazy N]
// --check fails when the start page's JavaScript is above the limit; --lazy lists the
// N largest chunks that load later.
import { existsSync, readFileSync } from 'node:fs'
import { join, resolve } from 'node:path'
import { gzipSync } from 'node:zlib'
import { REPORT_FILE, WEB_ROOT, type BundleReport, type ReportedModule } from './bundle-report.ts'

/** The most JavaScript, gzipped, that the start page may load. */
export const START_JS_LIMIT = 200_000

export interface FileSize {
  file: string
  raw: number
  gzip: number
}

export interface StartPage {
  js: FileSize[]
  css: FileSize[]
}

function size(dist: string, file: string): FileSize {
  const bytes = readFileSync(join(dist, file))
  return { file, raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length }
}

const total = (files: FileSize[], key: 'raw' | 'gzip') => files.reduce((n, f) => n + f[key], 0)

/** Asset paths the page shell names in one kind of tag, without the leading slash. */
function shellRefs(html: string, tag: RegExp): string[] {
  const out: string[] = []
  for (const m of html.matchAll(tag)) {
    const ref = m[1]!
    if (ref.startsWith('/') && !ref.startsWith('//')) out.push(ref.slice(1))
  }
  return out
}

/**
 * The files the page shell loads before the application runs: its module scripts and
 * preloads with everything they import statically, and its style sheets with those
 * of the loaded chunks.
 */
export function startPage(dist: string, report: BundleReport): StartPage {
  const html = readFileSync(join(dist, 'index.html'), 'utf8')
  const chunks = new Map(report.chunks.map((c) => [c.file, c]))
  const scripts = [
    ...shellRefs(html, /<script\b[^>]*\btype="module"[^>]*\bsrc="([^"]+)"/g),
    ...shellRefs(html, /<link\b[^>]*\brel="modulepreload"[^>]*\bhref="([^"]+)"/g),
  ]
  const js = new Set<string>()
  const css = new Set(shellRefs(html, /<link\b[^>]*\brel="stylesheet"[^>]*\bhref="([^"]+)"/g))
  const queue = [...scripts]
  for (let file = queue.pop(); file !== undefined; file = queue.pop()) {
    if (js.has(file)) continue
    const chunk = chunks.get(file)
    if (!chunk || !existsSync(join(dist, file)))
      throw new Error(`${file} is not a chunk of this build: build the web folder again`)
    js.add(file)
    queue.push(...chunk.imports)
    for (const sheet of chunk.css) css.add(sheet)
  }
  return { js: [...js].map((f) => size(dist, f)), css: [...css].map((f) => size(dist, f)) }
}

/** The largest source modules in the start page's chunks, by their code gzipped alone. */
export function largestStartModules(
  report: BundleReport,
  page: StartPage,
  count: number,
): ReportedModule[] {
  const files = new Set(page.js.map((f) => f.file))
  return report.chunks
    .filter((c) => files.has(c.file))
    .flatMap((c) => c.modules)
    .sort((a, b) => (b.gzip ?? 0) - (a.gzip ?? 0) || b.bytes - a.bytes || a.id.localeCompare(b.id))
    .slice(0, count)
}

/**
 * The largest chunks that the start page does not load, by gzipped size. A chunk of styles
 * alone has no script of its own once built: its style sheets stand for it.
 */
export function largestLazyChunks(
  dist: string,
  report: BundleReport,
  page: StartPage,
  count: number,
): FileSize[] {
  const start = new Set([...page.js, ...page.css].map((f) => f.file))
  const files = new Set(
    report.chunks
      .filter((c) => !start.has(c.file))
      .flatMap((c) =>
        existsSync(join(dist, c.file)) ? [c.file] : c.css.filter((sheet) => !start.has(sheet)),
      ),
  )
  return [...files]
    .map((file) => size(dist, file))
    .sort((a, b) => b.gzip - a.gzip || a.file.localeCompare(b.file))
    .slice(0, count)
}

export function readReport(dist: string, file = REPORT_FILE): BundleReport {
  if (!existsSync(file)) throw new Error(`no bundle record at ${file}: build the web folder first`)
  const report = JSON.parse(readFileSync(file, 'utf8')) as BundleReport
  if (resolve(report.outDir) !== resolve(dist))
    throw new Error(
      `the bundle record describes ${report.outDir}, not ${dist}: build the web folder again`,
    )
  return report
}

const kb = (n: number) => `${(n / 1000).toFixed(1).padStart(8)} KB`
const row = (label: string, raw: number, gzip: number) =>
  `  ${label.padEnd(66)} ${kb(raw)} raw ${kb(gzip)} gzip`

function main(args: string[]): number {
  const option = (name: string) => {
    const at = args.indexOf(name)
    return at >= 0 ? args[at + 1] : undefined
  }
  const dist = resolve(option('--dist') ?? join(WEB_ROOT, 'dist'))
  const lazy = Number(option('--lazy') ?? 0)
  const report = readReport(dist)
  const page = startPage(dist, report)
  const jsGzip = total(page.js, 'gzip')

  console.log(`start page of ${dist}:`)
  console.log(row('JavaScript', total(page.js, 'raw'), jsGzip))
  for (const f of page.js) console.log(row(`  ${f.file}`, f.raw, f.gzip))
  console.log(row('CSS', total(page.css, 'raw'), total(page.css, 'gzip')))
  for (const f of page.css) console.log(row(`  ${f.file}`, f.raw, f.gzip))
  const over = jsGzip > START_JS_LIMIT
  if (args.includes('--check') || over) {
    console.log('largest modules of the start page (code before minifying, gzipped alone):')
    for (const m of largestStartModules(report, page, 5))
      console.log(row(m.id, m.bytes, m.gzip ?? 0))
  }
  if (lazy > 0) {
    console.log(`largest chunks loaded later:`)
    for (const f of largestLazyChunks(dist, report, page, lazy))
      console.log(row(f.file, f.raw, f.gzip))
  }
  if (args.includes('--check')) {
    const verdict = over ? 'above' : 'within'
    console.log(
      `start page JavaScript: ${jsGzip} bytes gzip, ${verdict} the limit of ${START_JS_LIMIT}`,
    )
    if (over) return 1
  }
  return 0
}

if (process.argv[1] && resolve(process.argv[1]) === resolve(WEB_ROOT, 'scripts/bundle-size.ts')) {
  try {
    process.exitCode = main(process.argv.slice(2))
  } catch (failure) {
    console.error(failure instanceof Error ? failure.message : failure)
    process.exitCode = 2
  }
}
