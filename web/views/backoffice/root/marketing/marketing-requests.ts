// The marketing screens' requests that no service operation makes.
import { rowsOf } from '@/core/components/service-call'
import { useShownRecord } from '@/core/components/use-shown-record'
import { apiClient } from '@/services/api-client'
import { refreshTables, seg } from '@/services/api-service'
import { useApiServiceFactory } from '@/services/api-service-factory'
import type { Id } from '@/services/models'
import type { BoardNotice, Game } from './marketing-view'

/**
 * The game a prize or activation dialog belongs to: read when the dialog opens and
 * whenever its game changes, and each read makes the dialog's table reload with it.
 */
export function useDialogGame(id: () => string | null | undefined) {
  const games = useApiServiceFactory().getService('gameApiService')
  return useShownRecord<Game>(id, async (gameId) => {
    const game = await games.getOne(gameId)
    refreshTables()
    return game
  })
}

export async function deleteChance(gameId: Id, chanceId: Id): Promise<void> {
  await apiClient.delete(`/loyalty/games/${seg(gameId)}/chances/${seg(chanceId)}`)
}

/** Removes one review: `/studios-reviews/{id}` or `/product-reviews/{id}`. */
export async function deleteReview(base: ReviewBase, id: Id): Promise<void> {
  await apiClient.delete(`${base}/${seg(id)}`)
}

export type ReviewBase = '/studios-reviews' | '/product-reviews'

/** The staff notices of the board, in the order answered. */
export async function getBoardNotices(): Promise<BoardNotice[]> {
  const answer = await apiClient.get<unknown>('/my/employee-news')
  return rowsOf(answer.body) as BoardNotice[]
}

export async function getBoardNotice(id: Id): Promise<BoardNotice> {
  const answer = await apiClient.get<BoardNotice>(`/my/employee-news/${seg(id)}`)
  return answer.body && typeof answer.body === 'object' ? answer.body : {}
}
