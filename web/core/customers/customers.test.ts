import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import AvatarComponent from '@/core/avatar/AvatarComponent.vue'
import UserAdminSettingsModal from './UserAdminSettingsModal.vue'
import UserBarcodeModal from './UserBarcodeModal.vue'
import { HAIR_STYLES } from '@/core/avatar/avatar'
import { HAIR_SHAPES } from '@/core/avatar/avatar-shapes'
import { createDuplicateCheck, normaliseDuplicateValues } from './duplicate-check'
import { correctionKeyAllowed, correctionOf, pointsPerThousand } from './points'

let mounted: VueWrapper[] = []
beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})
afterEach(() => {
  for (const w of mounted) w.unmount()
  mounted = []
  document.body.innerHTML = ''
})

function open(component: unknown, props: Record<string, unknown>) {
  const wrapper = mount(component as never, {
    props: props as never,
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  mounted.push(wrapper)
  return wrapper as VueWrapper
}

describe('the duplicate check', () => {
  it.each([
    [
      {
        firstName: ' Kiss ',
        lastName: 'Anna',
        phoneNumber: '36301234567',
        email: ' Anna@Example.COM ',
      },
      {
        firstName: 'Kiss',
        lastName: 'Anna',
        phoneNumber: '+36301234567',
        email: 'anna@example.com',
      },
    ],
    [
      { phoneNumber: ' +36301234567 ', email: 3 },
      { firstName: '', lastName: '', phoneNumber: '+36301234567', email: '' },
    ],
    [{ phoneNumber: '  ' }, { firstName: '', lastName: '', phoneNumber: '', email: '' }],
  ])('sends %j as %j', (values, sent) => {
    expect(normaliseDuplicateValues(values)).toEqual(sent)
  })

  it('shows only the answer of the later change when answers come in reverse order', async () => {
    const pending: Array<(answer: unknown) => void> = []
    const check = createDuplicateCheck(
      () => new Promise((resolve) => pending.push(resolve)),
      () => 'hiba',
    )
    const values = normaliseDuplicateValues({ firstName: 'Kiss', email: 'a@pelda.hu' })
    void check.check(true, values)
    void check.check(true, { ...values, lastName: 'Anna' })
    pending[1]!({ matches: [] })
    await flushPromises()
    pending[0]!({ matches: [{ id: 'u-1', fullName: 'Régi Válasz' }] })
    await flushPromises()
    expect(check.state.answer?.matches).toEqual([])
    expect(check.state.searching).toBe(false)
  })

  it('does not send an address that is not complete, nor the same values twice', async () => {
    let sent = 0
    const check = createDuplicateCheck(
      async () => (sent += 1),
      () => 'hiba',
    )
    await check.check(true, normaliseDuplicateValues({ email: 'anna@pelda' }))
    await check.check(false, normaliseDuplicateValues({ email: 'anna@pelda.hu' }))
    await check.check(true, normaliseDuplicateValues({ email: 'anna@pelda.hu' }))
    await check.check(true, normaliseDuplicateValues({ email: 'anna@pelda.hu' }))
    expect(sent).toBe(1)
  })
})

describe('loyalty points', () => {
  it.each([
    [0.0015, 2],
    [0.01, 10],
    ['', 0],
    [null, 0],
  ])('an earn rate of %j gives %i points for 1000 Ft', (rate, points) => {
    expect(pointsPerThousand(rate)).toBe(points)
  })

  it('the admin settings show the example line of the rate', async () => {
    open(UserAdminSettingsModal, { open: true, user: { id: 'u-1', pointEarnRate: 0.0015 } })
    await flushPromises()
    expect(document.querySelector('[data-testid="admin-settings-example"]')?.textContent).toBe(
      ' Pl: minden elköltött 1000 Ft után 2 pont ',
    )
  })

  it.each([
    ['-15', -15],
    ['12', 12],
    ['', null],
    ['-', null],
    ['1-2', null],
  ])('the correction %j reads as %j', (text, points) => {
    expect(correctionOf(text)).toBe(points)
  })

  it.each([
    ['5', true],
    ['-', true],
    ['Backspace', true],
    ['a', false],
    ['+', false],
    ['.', false],
  ])('the key %s is taken: %s', (key, taken) => {
    expect(correctionKeyAllowed({ key, ctrlKey: false, metaKey: false })).toBe(taken)
  })
})

describe('the avatar', () => {
  const AVATAR = {
    body: 'round',
    background: 'blue',
    bodyColor: '#456dff',
    hair: 'long',
    hairColor: 'brown',
    skin: 3,
    eyes: 'happy',
    mouth: 'smile',
    nose: 'smallround',
  }
  const parts = (w: VueWrapper) => w.findAll('[data-part]').map((e) => e.attributes('data-part'))

  it('draws an object and its JSON text alike, skin as text or number', () => {
    const drawn = open(AvatarComponent, { avatar: AVATAR, size: 80 }).html()
    expect(open(AvatarComponent, { avatar: JSON.stringify(AVATAR), size: 80 }).html()).toBe(drawn)
    expect(open(AvatarComponent, { avatar: { ...AVATAR, skin: '3' }, size: 80 }).html()).toBe(drawn)
  })

  it('an empty description draws the pink background, the default face and the shoulders', () => {
    const avatar = open(AvatarComponent, { avatar: {} })
    expect(parts(avatar)).toEqual(['background', 'face', 'body', 'facial-hair'])
    expect(avatar.get('[data-part="background"]').attributes('fill')).toBe('#ff7a9a')
    expect(avatar.get('[data-part="face"] path').attributes('fill')).toBe('#e8e8e8')
  })

  it('nothing is drawn without a description, and transparent leaves the background out', () => {
    expect(open(AvatarComponent, { avatar: '' }).find('svg').exists()).toBe(false)
    expect(parts(open(AvatarComponent, { avatar: AVATAR, transparent: true }))).not.toContain(
      'background',
    )
  })

  it('every hair style but bald has its own shape', () => {
    expect(HAIR_STYLES).toHaveLength(19)
    const shapes = HAIR_STYLES.filter((s) => s !== 'bald').map((s) => HAIR_SHAPES[s])
    expect(shapes.every((d) => typeof d === 'string' && d !== '')).toBe(true)
    expect(new Set(shapes).size).toBe(shapes.length)
  })
})

describe('the customer card', () => {
  it('assigns a card scanned on a Hungarian layout with its digits repaired', async () => {
    const card = open(UserBarcodeModal, {
      open: true,
      user: { id: 'u-9', firstName: 'Kiss', lastName: 'Nóra' },
      changeEnabled: true,
    })
    await flushPromises()
    const input = document.querySelector<HTMLInputElement>('[data-testid="user-card-number"]')!
    input.value = '5999ö12345678'
    input.dispatchEvent(new Event('input'))
    await flushPromises()
    document.querySelector<HTMLButtonElement>('[data-testid="user-barcode-assign"]')!.click()
    expect(card.emitted('barcodeAssigned')).toEqual([[{ barcode: '5999012345678' }]])
  })
})

describe('the profile grid', () => {
  it('reads a known value in words and an unknown one as words, never as a key', async () => {
    const { profileCells } = await import('./profile-grid')
    const cells = profileCells({ gender: 'female', hairColor: 'strawberry_blonde' } as never)
    const value = (property: string) => cells.find((c) => c.property === property)?.value
    expect(value('gender')).not.toMatch(/^option\./)
    expect(value('hairColor')).toBe('strawberry blonde')
    expect(value('skinColor')).toBe('N/A')
  })
})
