// Which imports of the web app run against its layers: lib under services under core
// under the stations, no station over another, and no circle of static imports.
//   tsx scripts/layer-check.ts [--check]
// Without --check it only lists; with --check it fails when anything is listed.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { dirname, join, relative, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

export const WEB_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..')

const SOURCE_DIRS = ['lib', 'services', 'core', 'views']
const EXTENSIONS = ['.ts', '.vue']

/** Layer rank of a web-relative path, or undefined when the file is outside the layers. */
export function layerOf(file: string): { rank: number; name: string } | undefined {
  const parts = file.split('/')
  switch (parts[0]) {
    case 'lib':
      return { rank: 0, name: 'lib' }
    case 'services':
      return { rank: 1, name: 'services' }
    case 'core':
      return { rank: 2, name: 'core' }
    case 'views':
      return parts.length > 2 ? { rank: 3, name: `views/${parts[1]}` } : undefined
    case 'app':
      return { rank: 4, name: 'app' }
  }
  return undefined
}

/** Test code may reach anywhere; it is not part of the layers. */
export function isTestFile(file: string): boolean {
  return file.endsWith('.test.ts') || file.split('/').some((p) => p === 'testing' || p === 'e2e')
}

export interface ImportRef {
  spec: string
  dynamic: boolean
}

const STATIC_IMPORT = /(?:^|[\n;])\s*(?:import|export)\s+(?:[^'"`;]*?\s+from\s+)?['"]([^'"]+)['"]/g
const DYNAMIC_IMPORT = /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g

export function importsOf(text: string): ImportRef[] {
  const out: ImportRef[] = []
  for (const m of text.matchAll(STATIC_IMPORT)) out.push({ spec: m[1]!, dynamic: false })
  for (const m of text.matchAll(DYNAMIC_IMPORT)) out.push({ spec: m[1]!, dynamic: true })
  return out
}

/** The web-relative file an import names, or undefined for packages and unknown paths. */
export function resolveImport(
  fromFile: string,
  spec: string,
  exists: (file: string) => boolean,
): string | undefined {
  let base: string
  if (spec.startsWith('@/')) base = spec.slice(2)
  else if (spec.startsWith('.')) base = join(dirname(fromFile), spec).split(sep).join('/')
  else return undefined
  const candidates = [
    base,
    ...EXTENSIONS.map((e) => base + e),
    ...EXTENSIONS.map((e) => `${base}/index${e}`),
  ]
  if (base.endsWith('.js')) candidates.push(base.slice(0, -3) + '.ts')
  return candidates.find(exists)
}

export interface Finding {
  kind: 'upward' | 'across' | 'circle'
  text: string
}

export function findProblems(graph: Map<string, ImportRef[]>, exists: (f: string) => boolean) {
  const findings: Finding[] = []
  const edges = new Map<string, string[]>()
  for (const [file, refs] of graph) {
    const from = layerOf(file)
    const targets: string[] = []
    for (const ref of refs) {
      const target = resolveImport(file, ref.spec, exists)
      if (!target || isTestFile(target)) continue
      if (!ref.dynamic) targets.push(target)
      const to = layerOf(target)
      if (!from || !to) continue
      if (to.rank > from.rank) {
        findings.push({ kind: 'upward', text: `${file} (${from.name}) -> ${target} (${to.name})` })
      } else if (to.rank === from.rank && to.name !== from.name) {
        findings.push({ kind: 'across', text: `${file} (${from.name}) -> ${target} (${to.name})` })
      }
    }
    edges.set(file, targets)
  }
  for (const circle of circles(edges)) {
    findings.push({ kind: 'circle', text: circle.join(' -> ') })
  }
  return findings
}

/**
 * Every strongly connected group of more than one file, each as one closed path through it.
 * A group that holds a component is left out: a component's imports are read when it renders,
 * after every module has loaded, so a kit folder's variants or a field that renders its own
 * list of fields cannot meet a half-loaded module.
 */
export function circles(edges: Map<string, string[]>): string[][] {
  let counter = 0
  const index = new Map<string, number>()
  const low = new Map<string, number>()
  const stack: string[] = []
  const onStack = new Set<string>()
  const groups: string[][] = []
  const visit = (v: string) => {
    index.set(v, counter)
    low.set(v, counter++)
    stack.push(v)
    onStack.add(v)
    for (const w of edges.get(v) ?? []) {
      if (!index.has(w)) {
        visit(w)
        low.set(v, Math.min(low.get(v)!, low.get(w)!))
      } else if (onStack.has(w)) {
        low.set(v, Math.min(low.get(v)!, index.get(w)!))
      }
    }
    if (low.get(v) === index.get(v)) {
      const group: string[] = []
      let w: string
      do {
        w = stack.pop()!
        onStack.delete(w)
        group.push(w)
      } while (w !== v)
      if (group.length > 1 && !group.some((f) => f.endsWith('.vue'))) groups.push(group)
    }
  }
  for (const v of [...edges.keys()].sort()) if (!index.has(v)) visit(v)
  return groups.map((g) => closedPath(new Set(g), edges))
}

/** A shortest path from the group's first file back to itself, for a readable report. */
function closedPath(group: Set<string>, edges: Map<string, string[]>): string[] {
  const start = [...group].sort()[0]!
  const prev = new Map<string, string>()
  const queue = [start]
  while (queue.length) {
    const v = queue.shift()!
    for (const w of edges.get(v) ?? []) {
      if (!group.has(w)) continue
      if (w === start) {
        const path = [start]
        for (let u: string | undefined = v; u && u !== start; u = prev.get(u)) path.splice(1, 0, u)
        return [...path, start]
      }
      if (!prev.has(w)) {
        prev.set(w, v)
        queue.push(w)
      }
    }
  }
  return [...group]
}

function sourceFiles(root: string): string[] {
  const out: string[] = []
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const full = join(dir, name)
      if (statSync(full).isDirectory()) walk(full)
      else if (EXTENSIONS.some((e) => name.endsWith(e)))
        out.push(relative(root, full).split(sep).join('/'))
    }
  }
  for (const d of [...SOURCE_DIRS, 'app']) if (existsSync(join(root, d))) walk(join(root, d))
  return out.filter((f) => !isTestFile(f)).sort()
}

function main() {
  const check = process.argv.includes('--check')
  const files = sourceFiles(WEB_ROOT)
  const graph = new Map<string, ImportRef[]>()
  for (const f of files) graph.set(f, importsOf(readFileSync(join(WEB_ROOT, f), 'utf8')))
  const exists = (f: string) =>
    existsSync(join(WEB_ROOT, f)) && statSync(join(WEB_ROOT, f)).isFile()
  const findings = findProblems(graph, exists)
  for (const kind of ['upward', 'across', 'circle'] as const) {
    const list = findings.filter((f) => f.kind === kind)
    if (!list.length) continue
    console.log(`${kind} (${list.length}):`)
    for (const f of list) console.log(`  ${f.text}`)
  }
  console.log(
    findings.length
      ? `layer-check: ${findings.length} finding(s)`
      : 'layer-check: imports point one way',
  )
  if (check && findings.length) process.exit(1)
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main()
