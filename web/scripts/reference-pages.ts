// The reference pages the web benches measure beside the app in the same run: a bare page with
// one input, and a page on which Vue alone draws the login form (bench/web_start/vue-login),
// built with the app's Vue and given the app's built style sheet, served as the app is.
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import vue from '@vitejs/plugin-vue'
import { build } from 'vite'
import { WEB_ROOT } from './bundle-report.ts'

export const VUE_LOGIN_SOURCE = join(WEB_ROOT, '..', 'bench', 'web_start', 'vue-login')

export interface ReferencePages {
  bare: string
  vueLogin: string
  remove: () => void
}

/** Builds both pages into a temporary folder each; `appDist` lends its style sheet. */
export async function buildReferencePages(appDist: string): Promise<ReferencePages> {
  const bare = mkdtempSync(join(tmpdir(), 'orv-bare-page-'))
  writeFileSync(join(bare, 'index.html'), '<!doctype html><title>bare</title><input>\n')
  const vueLogin = mkdtempSync(join(tmpdir(), 'orv-vue-login-'))
  await build({
    configFile: false,
    logLevel: 'warn',
    root: VUE_LOGIN_SOURCE,
    // The app's public folder too: the form shows its logo from there.
    publicDir: join(WEB_ROOT, 'public'),
    plugins: [vue()],
    // The page's folder lies outside the web packages: Vue is the app's own copy.
    resolve: { alias: { vue: join(WEB_ROOT, 'node_modules', 'vue') } },
    build: { outDir: vueLogin, emptyOutDir: true, reportCompressedSize: false },
  })
  const css = readdirSync(join(appDist, 'assets')).filter((f) => /^index-.*\.css$/.test(f))
  if (css.length !== 1) throw new Error(`${appDist}: expected one start style sheet, found ${css}`)
  cpSync(join(appDist, 'assets', css[0]!), join(vueLogin, 'assets', css[0]!))
  const html = join(vueLogin, 'index.html')
  writeFileSync(
    html,
    readFileSync(html, 'utf8').replace(
      '</head>',
      `  <link rel="stylesheet" crossorigin href="/assets/${css[0]}">\n  </head>`,
    ),
  )
  return {
    bare,
    vueLogin,
    remove: () => {
      rmSync(bare, { recursive: true, force: true })
      rmSync(vueLogin, { recursive: true, force: true })
    },
  }
}
