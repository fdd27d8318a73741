import { defineComponent, type PropType, type VNodeChild } from 'vue'

/** Draws what a column's renderer gives (text or view elements). */
export default defineComponent({
  name: 'RenderNode',
  props: { render: { type: Function as PropType<() => VNodeChild>, required: true } },
  setup(props) {
    return () => props.render() as ReturnType<typeof props.render> & object
  },
})
