import { readdirSync, readFileSync } from 'node:fs'
import { join, relative } from 'node:path'

// Most of a unit test run on a small machine went to what every file set up again for itself
// (a document, the catalogues, the imports), not to the tests. Files that may share one worker's
// module graph and document therefore run together; a file that cannot runs alone as before.

export interface TestFileSets {
  /** Pure modules (a `@vitest-environment node` comment), sharing one module graph. */
  node: string[]
  /** Rendering tests that leave nothing behind for the next file. */
  dom: string[]
  /** Files that need a fresh module graph: module mocks, or state kept where no test resets it. */
  isolated: string[]
}

// A module mock only takes effect in a graph that has not loaded the module yet, and stays
// registered for whatever file the worker runs next.
const NEEDS_OWN_GRAPH = /\bvi\.(mock|doMock|unmock|doUnmock|resetModules)\(/

// Files that read state a page keeps for its whole life, which any earlier file may have changed:
// the count of back-end requests still open (a test may end with an answer that never comes).
const SHARES_STATE: readonly string[] = [
  'services/cashier-gate.test.ts',
  'services/http-client.test.ts',
  'services/offline-data-service.test.ts',
]

function testFiles(root: string, dir: string, out: string[]): string[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.name === 'node_modules' || entry.name === 'dist' || entry.name.startsWith('.'))
      continue
    const path = join(dir, entry.name)
    if (entry.isDirectory()) testFiles(root, path, out)
    else if (entry.name.endsWith('.test.ts')) out.push(relative(root, path))
  }
  return out
}

/** The test files under the given folders (relative to root), by the way they can share a worker. */
export function testFileSets(root: string, folders: readonly string[]): TestFileSets {
  const sets: TestFileSets = { node: [], dom: [], isolated: [] }
  for (const folder of folders) {
    for (const file of testFiles(root, join(root, folder), [])) {
      const text = readFileSync(join(root, file), 'utf8')
      if (NEEDS_OWN_GRAPH.test(text) || SHARES_STATE.includes(file)) sets.isolated.push(file)
      else if (/^\s*\/\/ @vitest-environment node\b/m.test(text)) sets.node.push(file)
      else sets.dom.push(file)
    }
  }
  return sets
}
