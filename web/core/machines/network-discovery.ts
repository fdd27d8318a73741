// The network map's data: the local data service's view of the network and one
// ping state per device. Each load counts a generation; an answer that belongs to
// an earlier load, or to an earlier ping of the same device, is dropped, so it can
// never overwrite what a newer one found.
import { reactive, ref, shallowRef } from 'vue'
import {
  nodeKey,
  type NetworkConnection,
  type NetworkDevice,
  type NetworkDiscovery,
} from './network-map'
import {
  answeredState,
  answerMessage,
  failedState,
  initialPingState,
  isPingable,
  loadingState,
  pingRequest,
  skippedState,
  type PingRequest,
  type PingState,
  type PingTexts,
} from './ping-state'

export interface DiscoveryClient {
  load(): Promise<unknown>
  ping(request: PingRequest): Promise<unknown>
}

export interface DiscoveryTexts extends PingTexts {
  loadFailed: string
}

function records<T>(value: unknown): T[] {
  if (!Array.isArray(value)) return []
  return value.filter((v): v is T => v !== null && typeof v === 'object' && !Array.isArray(v))
}

/** The answer's lists; a missing or malformed list counts as empty. */
export function readDiscovery(answer: unknown): Required<NetworkDiscovery> & {
  devices: NetworkDevice[]
  connections: NetworkConnection[]
} {
  const body = (answer && typeof answer === 'object' ? answer : {}) as NetworkDiscovery
  return {
    devices: records<NetworkDevice>(body.devices),
    connections: records<NetworkConnection>(body.connections),
  }
}

export function createNetworkDiscovery(client: DiscoveryClient, texts: DiscoveryTexts) {
  const devices = shallowRef<NetworkDevice[]>([])
  const connections = shallowRef<NetworkConnection[]>([])
  const pings = reactive<Record<string, PingState>>({})
  const loading = ref(false)
  const error = ref<string | null>(null)
  const loaded = ref(false)
  let generation = 0
  const pingTurns = new Map<string, number>()

  function resetPings(list: NetworkDevice[]) {
    for (const key of Object.keys(pings)) delete pings[key]
    pingTurns.clear()
    list.forEach((device, index) => {
      pings[nodeKey(device, index)] = initialPingState(device, texts)
    })
  }

  function indexOf(key: string): number {
    return devices.value.findIndex((d, i) => nodeKey(d, i) === key)
  }

  /** Pings one device of the current answer; its state is replaced as a whole each time. */
  async function ping(key: string): Promise<void> {
    const index = indexOf(key)
    if (index < 0) return
    const device = devices.value[index]!
    if (!isPingable(device)) {
      pings[key] = skippedState(device, texts)
      return
    }
    const load = generation
    const turn = (pingTurns.get(key) ?? 0) + 1
    pingTurns.set(key, turn)
    const stillMine = () => load === generation && pingTurns.get(key) === turn
    pings[key] = loadingState(device)
    try {
      const answer = await client.ping(pingRequest(device))
      if (stillMine()) pings[key] = answeredState(device, answer)
    } catch (failure) {
      if (stillMine()) pings[key] = failedState(device, failure, texts)
    }
  }

  /** Loads the network view, then starts every ping at once without waiting for them. */
  async function load(): Promise<void> {
    const mine = ++generation
    loading.value = true
    error.value = null
    let answer: unknown
    try {
      answer = await client.load()
    } catch (failure) {
      if (mine !== generation) return
      error.value = answerMessage(failure) ?? texts.loadFailed
      loading.value = false
      return
    }
    if (mine !== generation) return
    const view = readDiscovery(answer)
    devices.value = view.devices
    connections.value = view.connections
    resetPings(view.devices)
    loaded.value = true
    view.devices.forEach((device, index) => void ping(nodeKey(device, index)))
    loading.value = false
  }

  /** Drops whatever is still under way, e.g. when the page stops talking to the local service. */
  function cancel(): void {
    generation += 1
    loading.value = false
  }

  return { devices, connections, pings, loading, error, loaded, load, ping, cancel }
}

export type NetworkDiscoveryModel = ReturnType<typeof createNetworkDiscovery>
