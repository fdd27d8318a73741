import pluginVue from 'eslint-plugin-vue'
import { defineConfigWithVueTs, vueTsConfigs } from '@vue/eslint-config-typescript'
import skipFormatting from '@vue/eslint-config-prettier/skip-formatting'
import globals from 'globals'

export default defineConfigWithVueTs(
  {
    name: 'orvanta/ignores',
    ignores: [
      'dist/**',
      'node_modules/**',
      'test-results/**',
      'test-results-webkit/**',
      'playwright-report/**',
    ],
  },
  pluginVue.configs['flat/recommended'],
  vueTsConfigs.recommended,
  {
    name: 'orvanta/rules',
    languageOptions: { globals: { ...globals.browser } },
    rules: {
      // Back-end text is never markup (see lib/sanitize for the one sanctioned path).
      'vue/no-v-html': 'error',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    name: 'orvanta/node',
    files: [
      'vite.config.ts',
      'build-settings.ts',
      'playwright.config.ts',
      'playwright.webkit.config.ts',
      'e2e/**',
      'scripts/**',
    ],
    languageOptions: { globals: { ...globals.node } },
  },
  skipFormatting,
)
