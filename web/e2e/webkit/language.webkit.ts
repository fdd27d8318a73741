import {
  FRONT_DESK_OWN_TEXTS,
  HUNGARIAN_WORDS,
  DOWN_THE_MENU,
  QUICK_HAND,
  SLOW_HAND,
  chooseLanguageByPointer,
  textsOf,
} from '../support/pointer-roads'
import { SIZES } from '../support/screen-audit'
import { expect, resizeViewport, test, webkitPointer, type WebKit } from '../support/webkit'
import { STARTED, expectText, startDesk, tid } from './station'

// The language chosen with the mouse in the program's own engine, at each of its window
// sizes: the profile menu at the window's right edge opens its language list to the left.

const pageLanguage = (wk: WebKit) =>
  expect.poll(() => wk.execute(() => document.documentElement.lang), STARTED)

for (const size of SIZES)
  test(`at ${size.width}×${size.height}: English by one click of a quick hand, with no Hungarian word of the front desk left, Magyar by a slow one, English by one going down the menu`, async ({
    wk,
    standin,
  }) => {
    await resizeViewport(wk, size)
    await startDesk(wk, standin, 'recepcio')
    const pointer = webkitPointer(wk)
    await chooseLanguageByPointer(pointer, 'en', QUICK_HAND)
    await pageLanguage(wk).toBe('en')
    await expectText(wk, tid('menu-machines'), /Front desk/)
    await expectText(wk, tid('bed-intensity'), /intensity/)
    const own = await wk.execute(textsOf, FRONT_DESK_OWN_TEXTS)
    expect(own.length).toBeGreaterThan(FRONT_DESK_OWN_TEXTS.length)
    for (const text of own) expect(text).not.toMatch(HUNGARIAN_WORDS)

    await chooseLanguageByPointer(pointer, 'hu', SLOW_HAND)
    await pageLanguage(wk).toBe('hu')
    await expectText(wk, tid('menu-machines'), /Kassza/)
    await chooseLanguageByPointer(pointer, 'en', DOWN_THE_MENU)
    await pageLanguage(wk).toBe('en')
  })
