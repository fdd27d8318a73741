// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

// The demo studio's closed shifts of its history, as the session list and the details
// read them: each with its opening and closing count of every till and the turnover of
// the sales booked to it.

const { call } = useDemoPlatform({}, 'a-1')

const balances = (list: Array<{ cashRegisterName: string; balance: number }>) =>
  Object.fromEntries(list.map((b) => [b.cashRegisterName, b.balance]))

describe('the seeded closed sessions', () => {
  it.each([
    ['cs-no-fiscal', [1000, 2000], [1000, 2000], 4500, 4990],
    ['cs-fiscal-1', [1000, 2000], [1000, 2000], 9200, 9000],
  ])('%s: counts at opening and closing, and its turnover', async (id, start, end, cash, card) => {
    const list = await call('GET', '/root/cashier-sessions?page=1&limit=20&X-Studio-Id=s-1')
    const row = list.body.items.find((s: any) => s.id === id)
    expect(balances(row.startBalances)).toEqual({
      'Recepció kassza': start[0],
      'Második kassza': start[1],
    })
    expect(balances(row.endBalances)).toEqual({
      'Recepció kassza': end[0],
      'Második kassza': end[1],
    })
    const turnover = cash + card
    expect(row).toMatchObject({
      transactionTotal: turnover,
      cardTransactionTotal: card,
      cashTransactionTotal: cash,
    })
    // Its cash went to the safe at the close: the tills hold what they held at opening.
    const moves = await call('GET', `/root/cashier-sessions/${id}/cash-in-out`)
    expect(moves.body.items.map((m: any) => m.amount)).toEqual([-cash])
    // The details' turnover is the sum of its sales tab, the same purchases.
    const sales = await call('GET', `/root/cashier-sessions/${id}/checkouts?limit=10000`)
    const sum = sales.body.items.reduce((total: number, c: any) => total + c.subtotal, 0)
    expect(sum).toBe(turnover)
  })
})
