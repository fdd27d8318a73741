// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { registerCheck, terminalCheck } from './cash-flow'

describe('cash-flow checks', () => {
  it.each([
    [
      'a card pass sale',
      { type: 'pass_sell', mode: 'card', cmValidated: true },
      'passed',
      'failed',
    ],
    [
      'a cash tanning sale',
      { type: 'minute_sell', mode: 'cash', cmValidated: false },
      'failed',
      'none',
    ],
    [
      'a card product sale with both checks',
      { type: 'product_sell', mode: 'pos', cmValidated: true, posValidated: true },
      'passed',
      'passed',
    ],
    ['a cash in', { type: 'cash_in', mode: 'cash', cmValidated: true }, 'none', 'none'],
    ['a refund by card', { type: 'refund', mode: 'card', posValidated: true }, 'none', 'none'],
  ])('%s', (_case, tx, register, terminal) => {
    expect([registerCheck(tx), terminalCheck(tx)]).toEqual([register, terminal])
  })
})
