import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'
import { readBuildSettings, webBuildSettings } from './build-settings.ts'

const settings = webBuildSettings(readBuildSettings(process.env))

export default defineConfig({
  base: '/',
  plugins: [vue(), tailwindcss()],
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
    chunkSizeWarningLimit: 4096,
    reportCompressedSize: false,
  },
  server: {
    port: 1421,
    strictPort: true,
  },
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.ts', '../standins/platform/**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    restoreMocks: true,
  },
})
