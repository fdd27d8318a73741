import { describe, expect, it } from 'vitest'
import { planFirmwareRun, maskToken, type FirmwareJob } from './firmware-series'
import { quoteArg, UnsafeCommandValueError } from './terminal-tool'
import { boardTick } from './board-detection'
import { logText, timeOfDay } from './terminal-session'

const ID = '3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b'
const TOKEN = 'ghp_AbCdEfGhIjKlMnOpQrSt'
const REPO = { host: 'git.orvanta.example', account: 'flasher', token: TOKEN }

function job(over: Partial<FirmwareJob> = {}): FirmwareJob {
  return {
    platform: 'linux',
    tempPath: '/var/tmp/git-tmp/',
    device: { id: ID, type: 'lay_down_tanning_bed' },
    port: '/dev/ttyUSB0',
    repository: REPO,
    ...over,
  }
}

function lines(j: FirmwareJob) {
  const plan = planFirmwareRun(j)
  if (!plan.ok) throw new Error(`refused: ${plan.reason}`)
  return plan.commands.map((c) => [c.step, c.line.command, c.line.shown])
}

const POSIX_LINES = (pio: string, port: string, env: string, repo: string) => [
  ['clean', "rm -rf '/var/tmp/git-tmp/'", "rm -rf '/var/tmp/git-tmp/'"],
  ['create', "mkdir '/var/tmp/git-tmp/'", "mkdir '/var/tmp/git-tmp/'"],
  [
    'clone',
    `git clone 'https://flasher:${TOKEN}@git.orvanta.example/${repo}' '/var/tmp/git-tmp/'`,
    `git clone 'https://flasher:****@git.orvanta.example/${repo}' '/var/tmp/git-tmp/'`,
  ],
  [
    'placeholder',
    `sed -i.bu 's/j6c22cb6-abae-4fdf-808a-b06dd2764462/${ID}/' '/var/tmp/git-tmp/src/main.cpp'`,
    `sed -i.bu 's/j6c22cb6-abae-4fdf-808a-b06dd2764462/${ID}/' '/var/tmp/git-tmp/src/main.cpp'`,
  ],
  ['folder', "cd '/var/tmp/git-tmp/'", "cd '/var/tmp/git-tmp/'"],
  [
    'upload',
    `${pio} run -d '/var/tmp/git-tmp/' -t upload --upload-port '${port}' -e '${env}'`,
    `${pio} run -d '/var/tmp/git-tmp/' -t upload --upload-port '${port}' -e '${env}'`,
  ],
  ['remove', "rm -rf '/var/tmp/git-tmp/'", "rm -rf '/var/tmp/git-tmp/'"],
]

describe('planFirmwareRun', () => {
  it.each(['linux', 'macos'] as const)(
    '%s: POSIX command lines, token only in the run one',
    (platform) => {
      expect(lines(job({ platform }))).toEqual(
        POSIX_LINES(
          '~/.platformio/penv/bin/pio',
          '/dev/ttyUSB0',
          'm5stack-stamps3',
          'brenmoor/esp-controller.git',
        ),
      )
    },
  )

  it('windows: cmd command lines with double quotes and a tolerant first removal', () => {
    const win = lines(
      job({
        platform: 'windows',
        tempPath: '..\\..\\git-tmp\\',
        port: 'COM3',
        device: { id: ID, type: 'manager' },
      }),
    )
    const rd = 'if exist "..\\..\\git-tmp" rd /s /q "..\\..\\git-tmp"'
    expect(win).toEqual([
      ['clean', rd, rd],
      ['create', 'mkdir "..\\..\\git-tmp"', 'mkdir "..\\..\\git-tmp"'],
      [
        'clone',
        `git clone "https://flasher:${TOKEN}@git.orvanta.example/brenmoor/esp-manager.git" "..\\..\\git-tmp"`,
        'git clone "https://flasher:****@git.orvanta.example/brenmoor/esp-manager.git" "..\\..\\git-tmp"',
      ],
      [
        'placeholder',
        `sed -i.bu "s/j6c22cb6-abae-4fdf-808a-b06dd2764462/${ID}/" "..\\..\\git-tmp\\src\\main.cpp"`,
        `sed -i.bu "s/j6c22cb6-abae-4fdf-808a-b06dd2764462/${ID}/" "..\\..\\git-tmp\\src\\main.cpp"`,
      ],
      ['folder', 'dir "..\\..\\git-tmp"', 'dir "..\\..\\git-tmp"'],
      [
        'upload',
        'pio run -d "..\\..\\git-tmp" -t upload --upload-port "COM3" -e "ESP32-S3-DevKitC-1"',
        'pio run -d "..\\..\\git-tmp" -t upload --upload-port "COM3" -e "ESP32-S3-DevKitC-1"',
      ],
      ['remove', rd, rd],
    ])
  })

  it('a stand-up bed uses the controller firmware; a device without id keeps the marker', () => {
    const got = lines(job({ device: { id: null, type: 'stand_up_tanning_bed' } }))
    expect(got[2]![1]).toContain('brenmoor/esp-controller.git')
    expect(got[3]![1]).toBe(
      "sed -i.bu 's/j6c22cb6-abae-4fdf-808a-b06dd2764462/j6c22cb6-abae-4fdf-808a-b06dd2764462/' '/var/tmp/git-tmp/src/main.cpp'",
    )
  })

  it.each([
    ['kiosk type', job({ device: { id: ID, type: 'kiosk' } }), 'source', 'notImplemented'],
    ['no type', job({ device: { id: ID } }), 'source', 'notImplemented'],
    [
      'id with a quote',
      job({ device: { id: `${ID}'; rm -rf ~`, type: 'manager' } }),
      'device',
      'deviceId',
    ],
    ['id with a slash', job({ device: { id: 'a/b', type: 'manager' } }), 'device', 'deviceId'],
    ['port with a space', job({ port: '/dev/ttyUSB0 -e x' }), 'port', 'port'],
    [
      'posix port on windows',
      job({ platform: 'windows', tempPath: '..\\..\\git-tmp\\' }),
      'port',
      'port',
    ],
    ['no account', job({ repository: { ...REPO, account: '' } }), 'settings', 'settings'],
    ['no token', job({ repository: { ...REPO, token: '' } }), 'settings', 'settings'],
    [
      'host with a path',
      job({ repository: { ...REPO, host: 'evil.example/x?' } }),
      'settings',
      'settings',
    ],
  ])('refuses a run before any command: %s', (_name, j, step, reason) => {
    expect(planFirmwareRun(j)).toEqual({ ok: false, step, reason })
  })
})

describe('quoteArg and maskToken', () => {
  it.each([
    ['linux', "it's", `'it'\\''s'`],
    ['macos', '$(x) `y`', "'$(x) `y`'"],
    ['windows', 'a b&c|d', '"a b&c|d"'],
  ] as const)('%s quotes %s', (platform, value, quoted) => {
    expect(quoteArg(platform, value)).toBe(quoted)
  })

  it.each([
    ['windows', 'a"b'],
    ['windows', '%PATH%'],
    ['windows', 'dir\\'],
    ['linux', 'a\nb'],
    ['linux', ''],
  ] as const)('%s refuses %j', (platform, value) => {
    expect(() => quoteArg(platform, value)).toThrow(UnsafeCommandValueError)
  })

  it('masks every occurrence of the token', () => {
    expect(maskToken(`x ${TOKEN} y ${TOKEN}`, TOKEN)).toBe('x **** y ****')
    expect(maskToken('plain', '')).toBe('plain')
  })
})

describe('boardTick', () => {
  it.each([
    ['windows', ['COM1'], ['COM1', 'COM4', 'COM5'], { kind: 'found', port: 'COM4' }],
    [
      'linux',
      ['/dev/ttyS0'],
      ['/dev/ttyS0', '/dev/ttyUSB0', '/dev/ttyACM0'],
      { kind: 'found', port: '/dev/ttyACM0' },
    ],
    ['macos', [], ['/dev/cu.usb1', '/dev/tty.usb1'], { kind: 'found', port: '/dev/tty.usb1' }],
    ['linux', [], ['/dev/cu.usb1'], { kind: 'none' }],
    ['linux', ['/dev/ttyUSB0'], ['/dev/ttyUSB0'], { kind: 'none' }],
    [
      'linux',
      ['/dev/ttyUSB0', '/dev/ttyS0'],
      ['/dev/ttyS0'],
      { kind: 'baseline', baseline: ['/dev/ttyS0'] },
    ],
    // another device unplugged and the board plugged in within one second
    [
      'linux',
      ['/dev/ttyUSB0', '/dev/ttyS0'],
      ['/dev/ttyS0', '/dev/ttyUSB1'],
      { kind: 'found', port: '/dev/ttyUSB1' },
    ],
  ] as const)('%s %j -> %j gives %j', (platform, baseline, ports, result) => {
    expect(boardTick(platform, baseline, ports)).toEqual(result)
  })
})

describe('the copied log', () => {
  it('has time, type and text per line', () => {
    const at = new Date(2026, 0, 2, 3, 4, 5)
    expect(timeOfDay(at)).toBe('03:04:05')
    expect(
      logText([
        { text: 'stdout: Cloning', type: 'stdout', date: at },
        { text: 'git clone x', type: 'cmd', date: at },
      ]),
    ).toBe('[03:04:05] [stdout] stdout: Cloning\n[03:04:05] [cmd] git clone x\n')
  })
})
