// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { UpdateProgressEvent } from './desktop-framework'
import { noProgress, progressAfter } from './update-progress'

const run = (events: UpdateProgressEvent[]) => events.reduce(progressAfter, noProgress())

describe('download progress', () => {
  it.each<[string, UpdateProgressEvent[], number]>([
    ['nothing yet', [], 0],
    [
      'a size never announced',
      [
        { event: 'Started', data: { contentLength: null } },
        { event: 'Progress', data: { chunkLength: 500 } },
      ],
      0,
    ],
    [
      'half the bytes',
      [
        { event: 'Started', data: { contentLength: 1000 } },
        { event: 'Progress', data: { chunkLength: 200 } },
        { event: 'Progress', data: { chunkLength: 300 } },
      ],
      50,
    ],
    [
      'the install finished',
      [
        { event: 'Started', data: { contentLength: 10 } },
        { event: 'Progress', data: { chunkLength: 10 } },
        { event: 'Finished' },
      ],
      100,
    ],
  ])('%s', (_name, events, percent) => {
    expect(run(events).percent).toBe(percent)
  })

  it('keeps the byte counts the footer shows', () => {
    expect(
      run([
        { event: 'Started', data: { contentLength: 2048 } },
        { event: 'Progress', data: { chunkLength: 1024 } },
      ]),
    ).toEqual({ downloaded: 1024, total: 2048, percent: 50 })
  })
})
