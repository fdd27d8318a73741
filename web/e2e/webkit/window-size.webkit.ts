import { SIZES } from '../support/screen-audit'
import { expect, resizeViewport, test } from '../support/webkit'
import { shown, startDesk, tid } from './station'

/**
 * Whether the page's own breakpoint rules (the `xl:` and `2xl:` ones its screens use) style
 * it as its window's width says, read the moment the resize is through.
 */
function breakpointsFollowWindow() {
  const styled = <T>(classes: string, read: (style: CSSStyleDeclaration) => T) => {
    const el = document.createElement('div')
    el.className = classes
    document.body.appendChild(el)
    const value = read(getComputedStyle(el))
    el.remove()
    return value
  }
  const wide = styled('hidden xl:flex', (s) => s.display !== 'none')
  const widest = styled(
    'grid grid-cols-1 2xl:grid-cols-5',
    (s) => s.gridTemplateColumns.split(' ').length === 5,
  )
  return {
    width: innerWidth,
    xl: wide === matchMedia('(width >= 80rem)').matches,
    '2xl': widest === matchMedia('(width >= 96rem)').matches,
  }
}

// The audit checks each screen right after a resize; a check made while the engine still
// styles the page for the previous size would measure the wrong layout.
test('a resize through the driver hands over a page styled for its new width', async ({
  wk,
  standin,
}) => {
  await startDesk(wk, standin, 'recepcio')
  await shown(wk, tid('start-cashier-session'))
  const seen: unknown[] = []
  for (let round = 0; round < 4; round++)
    for (const size of [...SIZES, SIZES[0]]) {
      await resizeViewport(wk, size)
      seen.push(await wk.execute(breakpointsFollowWindow))
    }
  expect(seen).toEqual(seen.map((s) => ({ ...(s as object), xl: true, '2xl': true })))
})
