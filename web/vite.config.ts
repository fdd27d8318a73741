import { availableParallelism } from 'node:os'
import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'
import VueI18nPlugin from '@intlify/unplugin-vue-i18n/vite'
import { readBuildSettings, webBuildSettings } from './build-settings.ts'
import { bundleReport } from './scripts/bundle-report.ts'
import { testFileSets } from './testing/test-projects.ts'

const settings = webBuildSettings(readBuildSettings(process.env))
const catalogueFiles = fileURLToPath(new URL('./core/i18n/locales/**', import.meta.url))

export default defineConfig(({ command, mode }) => ({
  base: '/',
  plugins: [
    vue(),
    tailwindcss(),
    // The built page gets its messages compiled ahead, so the message compiler is not
    // shipped; tests and the development server read the catalogues as plain texts.
    command === 'build' &&
      VueI18nPlugin({
        include: [catalogueFiles],
        runtimeOnly: true,
        compositionOnly: true,
        fullInstall: false,
        dropMessageCompiler: true,
      }),
    bundleReport(),
  ],
  resolve: {
    alias: {
      '@': fileURLToPath(new URL('.', import.meta.url)),
    },
  },
  define: {
    // One frozen object instead of loose import.meta.env keys, so the page reads
    // every deployment value from one place (lib/settings.ts).
    __ORV_BUILD_SETTINGS__: JSON.stringify(settings),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The desktop program embeds dist/ byte for byte; source maps would only bloat it.
    sourcemap: false,
    reportCompressedSize: false,
  },
  server: {
    port: 1421,
    strictPort: true,
  },
  test: {
    restoreMocks: true,
    setupFiles: ['testing/catalogues-setup.ts'],
    // A test's first mount transforms the lazily loaded screens and dialogs it opens; on a small
    // or busy machine that alone can pass the default 5 s, which says nothing about the code.
    testTimeout: 15000,
    hookTimeout: 20000,
    // Vitest leaves one core to itself; on two cores that is one worker, and a worker spends much
    // of its time waiting for the transforms, so two workers share two cores better.
    maxWorkers: Math.max(availableParallelism() - 1, 2),
    projects: mode === 'test' ? unitTestProjects() : [],
  },
}))

function unitTestProjects() {
  const root = fileURLToPath(new URL('.', import.meta.url))
  const sets = testFileSets(root, ['.', '../standins/platform'])
  const shared = (name: string, environment: string, include: string[]) => ({
    extends: true as const,
    test: { name, environment, include, isolate: false },
  })
  return [
    shared('node', 'node', sets.node),
    shared('dom', 'happy-dom', sets.dom),
    // Each file in a context of its own, in workers that stay: a new process per file cost more
    // than the file's tests.
    {
      extends: true as const,
      test: { name: 'isolated', environment: 'happy-dom', include: sets.isolated, pool: 'vmForks' },
    },
  ]
}
