// Records, at build time, which chunks the build made, what each imports and which
// source modules went into it, so the size check can name the modules behind a figure
// without a second build. The record lies beside node_modules, not in the built folder:
// the desktop program embeds that folder byte for byte.
import { mkdirSync, writeFileSync } from 'node:fs'
import { gzipSync } from 'node:zlib'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import type { Plugin } from 'vite'

export const WEB_ROOT = fileURLToPath(new URL('..', import.meta.url))
export const REPORT_FILE = join(WEB_ROOT, 'node_modules', '.cache', 'orvanta', 'bundle-report.json')

export interface ReportedModule {
  /** Path below the web folder (node_modules included), or the bundler's own id. */
  id: string
  /** Bytes of the module's code as it stands in the chunk. */
  bytes: number
  /** The same code gzipped by itself (only for chunks an entry imports statically). */
  gzip?: number
}

export interface ReportedChunk {
  file: string
  isEntry: boolean
  imports: string[]
  dynamicImports: string[]
  css: string[]
  modules: ReportedModule[]
}

export interface BundleReport {
  /** The built folder the record describes, absolute. */
  outDir: string
  chunks: ReportedChunk[]
}

function moduleName(id: string): string {
  const path = id.replace(/^\0/, '').replace(/\?.*$/, '')
  return path.startsWith('/') ? relative(WEB_ROOT, path) : path
}

export function bundleReport(file = REPORT_FILE): Plugin {
  let outDir = ''
  return {
    name: 'orvanta-bundle-report',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir)
    },
    generateBundle(_options, bundle) {
      const all = Object.values(bundle).filter((item) => item.type === 'chunk')
      const byFile = new Map(all.map((item) => [item.fileName, item]))
      // What the entries load before they run: their static imports, transitively.
      const atStart = new Set<string>()
      const queue = all.filter((item) => item.isEntry).map((item) => item.fileName)
      for (let next = queue.pop(); next !== undefined; next = queue.pop()) {
        if (atStart.has(next)) continue
        atStart.add(next)
        queue.push(...(byFile.get(next)?.imports ?? []))
      }
      const chunks: ReportedChunk[] = []
      for (const item of all) {
        const meta = (item as { viteMetadata?: { importedCss?: Set<string> } }).viteMetadata
        const modules = new Map<string, ReportedModule>()
        for (const [id, info] of Object.entries(item.modules)) {
          const name = moduleName(id)
          const seen = modules.get(name) ?? { id: name, bytes: 0 }
          seen.bytes += info.renderedLength
          if (atStart.has(item.fileName) && info.code)
            seen.gzip = (seen.gzip ?? 0) + gzipSync(info.code, { level: 9 }).length
          modules.set(name, seen)
        }
        chunks.push({
          file: item.fileName,
          isEntry: item.isEntry,
          imports: [...item.imports],
          dynamicImports: [...item.dynamicImports],
          css: [...(meta?.importedCss ?? [])],
          modules: [...modules.values()].filter((m) => m.bytes > 0),
        })
      }
      const report: BundleReport = { outDir, chunks }
      mkdirSync(dirname(file), { recursive: true })
      writeFileSync(file, JSON.stringify(report))
    },
  }
}
