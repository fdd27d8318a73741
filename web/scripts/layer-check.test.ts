// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { findProblems, importsOf, type ImportRef } from './layer-check'

function problems(files: Record<string, string[]>) {
  const graph = new Map<string, ImportRef[]>(
    Object.entries(files).map(([f, specs]) => [
      f,
      specs.map((s) => ({ spec: s.replace(/^dyn:/, ''), dynamic: s.startsWith('dyn:') })),
    ]),
  )
  return findProblems(graph, (f) => f in files).map((p) => `${p.kind}: ${p.text}`)
}

describe('layer check', () => {
  it.each([
    ['lib over services', { 'lib/a.ts': ['@/services/b'], 'services/b.ts': [] }, ['upward']],
    ['services over core', { 'services/a.ts': ['../core/b'], 'core/b.ts': [] }, ['upward']],
    [
      'core over a station',
      { 'core/a.ts': ['dyn:@/views/kiosk/x/V.vue'], 'views/kiosk/x/V.vue': [] },
      ['upward'],
    ],
    [
      'one station over another',
      { 'views/kiosk/a/a.ts': ['@/views/frontdesk/b/b'], 'views/frontdesk/b/b.ts': [] },
      ['across'],
    ],
    [
      'station over core over lib',
      { 'views/kiosk/a/a.ts': ['@/core/b'], 'core/b.ts': ['@/lib/c'], 'lib/c.ts': [] },
      [],
    ],
    [
      'the app over a station',
      { 'app/routes.ts': ['@/views/kiosk/routes'], 'views/kiosk/routes.ts': [] },
      [],
    ],
    [
      'tests reach anywhere',
      { 'lib/a.ts': ['@/testing/t'], 'testing/t.ts': ['@/core/x'], 'core/x.ts': [] },
      [],
    ],
    ['a circle of modules', { 'core/a.ts': ['./b'], 'core/b.ts': ['./a'] }, ['circle']],
    [
      'a circle through a component',
      { 'core/ui/B.vue': ['.'], 'core/ui/index.ts': ['./B.vue'] },
      [],
    ],
    ['a dynamic import closes no circle', { 'core/a.ts': ['dyn:./b'], 'core/b.ts': ['./a'] }, []],
  ])('%s', (_name, files, kinds) => {
    expect(problems(files).map((p) => p.split(':')[0])).toEqual(kinds)
  })

  it('names the circle as a closed path', () => {
    const files = { 'core/a.ts': ['./b'], 'core/b.ts': ['./c'], 'core/c.ts': ['./a'] }
    expect(problems(files)).toEqual(['circle: core/a.ts -> core/b.ts -> core/c.ts -> core/a.ts'])
  })

  it('reads static, re-exporting, side-effect and dynamic imports', () => {
    const text = `import a from './a'\nimport type { B } from "./b"\nexport { c } from './c'\nimport './d.css'\nconst e = () => import('./e.vue')`
    expect(importsOf(text)).toEqual([
      { spec: './a', dynamic: false },
      { spec: './b', dynamic: false },
      { spec: './c', dynamic: false },
      { spec: './d.css', dynamic: false },
      { spec: './e.vue', dynamic: true },
    ])
  })
})
