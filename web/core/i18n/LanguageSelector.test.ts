import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { createCatalogues } from '.'
import LanguageSelector from './LanguageSelector.vue'

describe('LanguageSelector', () => {
  it('offers Hungarian then English, marks the active one and switches the page language', async () => {
    const i18n = createCatalogues()
    const outside: string[] = []
    const host = mount(
      {
        components: { LanguageSelector },
        template: `<div @click="hit"><LanguageSelector justify /><p>{{ $t('loading') }}</p></div>`,
        methods: { hit: () => outside.push('click') },
      },
      { global: { plugins: [i18n] } },
    )
    const flags = host.findAll('button')
    expect(flags.map((f) => f.attributes('data-lang'))).toEqual(['hu', 'en'])
    expect(flags[0]!.classes()).toContain('border-white')
    expect(host.find('[data-testid="language-selector"]').classes()).toContain('justify-center')
    await flags[1]!.trigger('click')
    expect(i18n.global.locale.value).toBe('en')
    expect(host.text()).toContain('Loading...')
    expect(flags[1]!.classes()).toContain('border-white')
    expect(flags[0]!.classes()).toContain('border-transparent')
    expect(outside).toEqual([])
  })
})
