// What the services read of the running station (its device, mode, environment, token,
// company, studio, user and cashier session), handed over by the store that owns it as that
// loads, so that the services import nothing above them. A request prepared before then goes
// out as a station that knows nothing yet: no identity, the default environment, no token.
import type { AppMode, CashierSession, Company, Profile, Studio } from './models'

export interface StationState {
  readonly uuid: string
  readonly mode: AppMode
  readonly env: string
  readonly mockJwt: string | null
  readonly company: Company | null
  readonly studio: Studio
  readonly user: Profile
  readonly cashierSession: CashierSession | null
  /** Whether the user may work the studio's cash register (their own open session). */
  readonly canOperateCashier: boolean
  setEnv(value: string): void
  setCashierSession(value: CashierSession | null): void
}

const unknownStation = {
  uuid: '',
  mode: 'kestrow' as AppMode,
  env: 'production',
  mockJwt: null,
  company: null,
  studio: {},
  user: {},
  cashierSession: null as CashierSession | null,
  canOperateCashier: false,
  setEnv(value: string) {
    unknownStation.env = value
  },
  setCashierSession(value: CashierSession | null) {
    unknownStation.cashierSession = value
  },
}

let current: () => StationState = () => unknownStation

/** Called by the store of the station's state; every later read goes to it. */
export function provideStation(read: () => StationState): void {
  current = read
}

/** The station as it is now; read afresh for each request. */
export function station(): StationState {
  return current()
}
