import { inject, onMounted, provide, ref, type InjectionKey, type Ref } from 'vue'
import { apiClient } from '@/services/api-client'

/** Whether the studio's Spotify account is linked, as the music dialog shows it. */
export interface MusicConnection {
  /** null until the first answer. */
  connected: Ref<boolean | null>
  checking: Ref<boolean>
  check(): Promise<void>
}

function createMusicConnection(): MusicConnection {
  const connected = ref<boolean | null>(null)
  const checking = ref(false)
  async function check() {
    checking.value = true
    try {
      const answer = await apiClient.get<{ connected?: unknown }>('/spotify/connected')
      connected.value = answer.body?.connected === true
    } catch {
      // the previous badge stays
    } finally {
      checking.value = false
    }
  }
  onMounted(() => void check())
  return { connected, checking, check }
}

const MUSIC_CONNECTION: InjectionKey<MusicConnection> = Symbol('music-connection')

/**
 * The music card asks for the link when it is created, as the dialog would: the dialog
 * itself, with its form code, is fetched only when first opened and reads the card's answer.
 */
export function provideMusicConnection(): MusicConnection {
  const connection = createMusicConnection()
  provide(MUSIC_CONNECTION, connection)
  return connection
}

/** The card's connection; a dialog shown without the card asks by itself. */
export function useMusicConnection(): MusicConnection {
  return inject(MUSIC_CONNECTION, createMusicConnection, true)
}
